#include "cmd/manifest/interrupt_hold.h"

#include <signal.h>

#include <iterator>

namespace tarvex::cmd::manifest {
namespace {

volatile sig_atomic_t g_received = 0;
// Ctrl-C and kill; a closed terminal; a reader of the output that went away
// (diff ... | head) while the command writes to it: each would otherwise
// end the process with the files still there.
constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction g_old[std::size(kHeld)];

void onInterrupt(int sig) { g_received = sig; }

}  // namespace

interruptHold::interruptHold() {
  g_received = 0;
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kHeld); ++i) {
    ::sigaction(kHeld[i], nullptr, &g_old[i]);
    // A signal ignored on entry stays ignored, as a shell leaves it: under
    // nohup a hang-up must not end the command.
    if (g_old[i].sa_handler != SIG_IGN) ::sigaction(kHeld[i], &sa, nullptr);
  }
}

interruptHold::~interruptHold() {
  for (size_t i = 0; i < std::size(kHeld); ++i) ::sigaction(kHeld[i], &g_old[i], nullptr);
}

int interruptHold::Received() { return g_received; }

}  // namespace tarvex::cmd::manifest
