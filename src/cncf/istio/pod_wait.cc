#include "cncf/istio/pod_wait.h"

#include "kube/objects.h"

namespace tarvex::cncf::istio {

util::Status WaitPodRunning(const WatchOpener& open, std::chrono::milliseconds timeout, util::Clock& clock) {
  const util::Clock::TimePoint deadline = clock.Now() + timeout;
  auto watcher = open();
  if (!watcher.ok()) return util::Wrapf(watcher.error(), "cannot watch validation pods: {}");
  std::unique_ptr<kube::Watcher> watch = std::move(*watcher);
  util::Status outcome = util::Error::New("timed out waiting for running event from pod");
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    if (left <= std::chrono::milliseconds::zero()) break;
    auto event = watch->Next(left);
    if (!event.ok()) {
      outcome = util::Wrapf(event.error(), "watch of validation pods ended: {}");
      break;
    }
    if (!event->has_value()) continue;  // the deadline is checked above
    const kube::WatchEvent& e = **event;
    if (e.Type != "ERROR" && kube::StringField(e.Object, {"status", "phase"}) == "Running") {
      outcome = util::Ok();
      break;
    }
  }
  watch->Stop();
  return outcome;
}

}  // namespace tarvex::cncf::istio
