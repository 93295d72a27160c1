#pragma once

// Waiting for Velero to finish a Backup or Restore. The watch is set up
// before the resource is created (listed, then watched from that list's
// version), so no change Velero makes is missed, however quickly it comes.
// A watch the server ends is resumed; after a 410 the objects are listed
// afresh, and the state found is judged like any update. States reach the
// waiting thread through a queue without buffer. A list or watch the
// server refuses (401, 403) ends the wait at once, naming what was refused;
// other failures are retried, and the waiter hears of the first of a run.

#include <boost/json/object.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "backup/interface.h"
#include "kube/resource_client.h"
#include "util/clock.h"
#include "util/error.h"

namespace tarvex::backup {

// What differs between waiting for a backup and for a restore.
struct WaitKind {
  std::string kind;      // "backup": the failure reads "backup PartiallyFailed"
  std::string resource;  // "backups.velero.io", as a refusal names it
  std::string registeringMessage;
  std::string startedMessage;
  std::string tickMessage;
  std::string completedFormat;  // "... with status: {}"
  std::string itemsDoneField;   // of status.progress: "itemsBackedUp", "itemsRestored"
};

// True for the phases in which Velero is still at work (and for the empty
// phase of a resource it has not looked at yet).
bool phaseUnfinished(const std::string& phase);

class CompletionWatch {
 public:
  // Lists and starts watching the resources named name; the watch runs on
  // a background thread until the object is destroyed.
  // Ticks and pauses are timed by clock.
  static std::unique_ptr<CompletionWatch> Start(const kube::ResourceClient& resources,
                                                const std::string& name, const WaitKind& kind,
                                                util::Clock& clock);
  // Fires the stop signal: releases and joins the background thread,
  // whatever it is doing.
  ~CompletionWatch();
  CompletionWatch(const CompletionWatch&) = delete;
  CompletionWatch& operator=(const CompletionWatch&) = delete;

  // Until a finishing phase arrives (success for "Completed", else "<kind>
  // <phase>") or the resource is deleted ("resource delete"). progress, when
  // set, sees every state and is called again on every one-second tick.
  // A timeout above zero bounds the wait (ErrWaitTimedOut); interrupt, when
  // set, ends it from another thread (ErrWaitInterrupted); a refused list
  // or watch ends it with ErrWaitRefused.
  util::Status Wait(const ProgressFunc& progress, std::chrono::nanoseconds timeout = {},
                    const std::shared_ptr<WaitInterrupt>& interrupt = nullptr);

  struct State;

 private:
  explicit CompletionWatch(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace tarvex::backup
