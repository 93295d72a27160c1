#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "kube/watch.h"
#include "util/clock.h"
#include "util/error.h"

namespace tarvex::cncf::istio {

using WatchOpener = std::function<util::Result<std::unique_ptr<kube::Watcher>>()>;

// Waits until a watched pod is in phase Running, whatever the event's type,
// and at most `timeout` from the call: then "timed out waiting for running
// event from pod". Events that carry no running pod (pending pods, ERROR
// events, bookmarks) are passed over. A watch that cannot be opened, or that
// ends for good before the time is up, fails at once with its error. The
// watch is always stopped. Time is read from `clock`, which should be the
// one the watch waits on.
util::Status WaitPodRunning(const WatchOpener& open, std::chrono::milliseconds timeout, util::Clock& clock);

}  // namespace tarvex::cncf::istio
