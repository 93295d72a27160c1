#pragma once

// A running watch of one resource. Events arrive on a background thread and
// wait in a queue until Next takes them.

#include <boost/json/object.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "util/error.h"

namespace tarvex::kube {

struct WatchEvent {
  std::string Type;            // "ADDED", "MODIFIED", "DELETED", "BOOKMARK" or "ERROR"
  boost::json::object Object;  // the object; for ERROR a Status object
};

// Returned by Next once Stop was called.
const util::Error& ErrWatchStopped();

class Watcher {
 public:
  virtual ~Watcher() = default;

  // Waits at most `timeout` for the next event: the event, std::nullopt when
  // the time ran out, or an error when the watch has ended for good (stopped,
  // or the server cannot be watched any more).
  virtual util::Result<std::optional<WatchEvent>> Next(std::chrono::milliseconds timeout) = 0;

  // Ends the watch; safe from any thread and more than once. A Next blocked
  // in another thread returns ErrWatchStopped. Also done by the destructor.
  virtual void Stop() = 0;
};

}  // namespace tarvex::kube
