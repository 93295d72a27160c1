#include "cmd/manifest/interrupt_hold.h"

#include <signal.h>

namespace tarvex::cmd::manifest {
namespace {

volatile sig_atomic_t g_received = 0;
struct sigaction g_old_int, g_old_term;

void onInterrupt(int sig) { g_received = sig; }

}  // namespace

interruptHold::interruptHold() {
  g_received = 0;
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, &g_old_int);
  ::sigaction(SIGTERM, &sa, &g_old_term);
}

interruptHold::~interruptHold() {
  ::sigaction(SIGINT, &g_old_int, nullptr);
  ::sigaction(SIGTERM, &g_old_term, nullptr);
}

int interruptHold::Received() { return g_received; }

}  // namespace tarvex::cmd::manifest
