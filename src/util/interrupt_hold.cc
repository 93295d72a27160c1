#include "util/interrupt_hold.h"

#include <signal.h>

#include <iterator>
#include <memory>

namespace tarvex::util {
namespace {

volatile sig_atomic_t g_received = 0;
constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction g_old[std::size(kHeld)];

void onSignal(int sig) {
  if (g_received != 0 && sig != SIGPIPE) {
    // Asked twice: end now, as without the hold.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  if (g_received == 0) g_received = sig;
}

class interruptedDetail : public ErrorDetail {
 public:
  explicit interruptedDetail(int sig) : sig_(sig) {}
  std::string Text() const override { return fmt::format("interrupted by signal {}", sig_); }
  int Signal() const { return sig_; }

 private:
  int sig_;
};

}  // namespace

InterruptHold::InterruptHold() {
  g_received = 0;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kHeld); ++i) {
    ::sigaction(kHeld[i], nullptr, &g_old[i]);
    // A signal ignored on entry stays ignored, as a shell leaves it: under
    // nohup a hang-up must not end the command.
    if (g_old[i].sa_handler != SIG_IGN) ::sigaction(kHeld[i], &sa, nullptr);
  }
}

InterruptHold::~InterruptHold() {
  for (size_t i = 0; i < std::size(kHeld); ++i) ::sigaction(kHeld[i], &g_old[i], nullptr);
}

int InterruptHold::Received() { return g_received; }

Error Interrupted(int sig) { return Error::FromDetail(std::make_shared<interruptedDetail>(sig)); }

int InterruptSignal(const Error& err) {
  const auto* d = err.As<interruptedDetail>();
  return d != nullptr ? d->Signal() : 0;
}

}  // namespace tarvex::util
