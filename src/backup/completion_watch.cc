#include "backup/completion_watch.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "backup/errors.h"
#include "backup/handoff_queue.h"
#include "kube/api_error.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "util/duration.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

constexpr std::chrono::milliseconds kEventPoll{500};
constexpr std::chrono::seconds kRestartDelay{1};
constexpr std::chrono::seconds kTick{1};

Progress progressOf(const json::object& obj, const std::string& done_field) {
  Progress p;
  p.Phase = kube::StringField(obj, {"status", "phase"});
  if (const json::value* v = kube::Field(obj, {"status", "progress", "totalItems"}); v && v->is_int64())
    p.ItemsTotal = v->get_int64();
  if (const json::value* v = kube::Field(obj, {"status", "progress", done_field}); v && v->is_int64())
    p.ItemsDone = v->get_int64();
  return p;
}

// A 401 or 403: asking again will not help.
bool refused(const util::Error& err) { return kube::IsForbidden(err) || kube::IsUnauthorized(err); }

}  // namespace

void WaitInterrupt::Fire() {
  std::lock_guard<std::mutex> lock(mu_);
  fired_ = true;
  if (wake_) wake_();
}

bool WaitInterrupt::Fired() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fired_;
}

void WaitInterrupt::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mu_);
  wake_ = std::move(wake);
  if (fired_ && wake_) wake_();
}

bool phaseUnfinished(const std::string& phase) {
  // Velero moves a resource through these before one of its final phases
  // (Completed, PartiallyFailed, Failed, FailedValidation); data movers and
  // the finalizer keep a backup in the waiting and finalizing phases for a
  // while after its items are written.
  static const char* kUnfinished[] = {"",
                                      "New",
                                      "Queued",
                                      "ReadyToStart",
                                      "InProgress",
                                      "WaitingForPluginOperations",
                                      "WaitingForPluginOperationsPartiallyFailed",
                                      "Finalizing",
                                      "FinalizingPartiallyFailed"};
  for (const char* p : kUnfinished)
    if (phase == p) return true;
  return false;
}

struct CompletionWatch::State {
  State(kube::ResourceClient r, std::string n, WaitKind k, util::Clock& c)
      : resources(std::move(r)), name(std::move(n)), kind(std::move(k)), clock(c) {}

  kube::ResourceClient resources;
  std::string name;
  WaitKind kind;
  util::Clock& clock;
  HandoffQueue<json::object> queue;

  std::mutex mu;
  std::condition_variable cv;
  bool stopping = false;
  std::shared_ptr<kube::Watcher> watcher;  // under mu
  std::thread thread;
  // What the waiter is told, under mu: why the wait cannot go on, and why
  // it is retrying (the first failure of a run, until the waiter took it).
  std::optional<util::Error> refusal;
  std::string retrying;
  bool failing = false;  // since the last event; only the background thread

  // Only the background thread (and Start, before it runs) touch these.
  bool seen = false;
  json::object last;

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mu);
    return stopping;
  }

  // Waits before the next attempt; false when stopped meanwhile.
  bool Pause(std::chrono::nanoseconds d) {
    std::unique_lock<std::mutex> lock(mu);
    clock.WaitFor(lock, cv, std::chrono::duration_cast<util::Clock::Duration>(d),
                  [this] { return stopping; });
    return !stopping;
  }

  // The failure of a list or watch, named by its verb; a refusal names the
  // permission it lacks.
  util::Error Failure(const char* verb, const util::Error& err) {
    if (refused(err))
      return util::WrapText(ErrWaitRefused(),
                            fmt::format("not allowed to {} {} in namespace {}, which the wait needs: {}",
                                        verb, kind.resource, resources.Namespace(), err.Message()));
    return util::Wrapf(err, "cannot {} {}: {}", verb, kind.resource);
  }

  // Tells the waiter: a refusal ends the wait, other failures are retried
  // and only the first of a run is reported. False when the watch must end.
  bool Report(const util::Error& err) {
    std::lock_guard<std::mutex> lock(mu);
    if (err.Is(ErrWaitRefused())) {
      refusal = err;
    } else if (!failing) {
      retrying = err.Message();
    }
    failing = true;
    queue.Wake();
    return !refusal;
  }

  // Lists the object and watches from that list. After a restart the object
  // found is handed over like an update, and its absence, once it was seen,
  // is a deletion (*deleted).
  util::Status Establish(bool initial, std::optional<json::object>* relisted, bool* deleted) {
    kube::ListOptions lo;
    lo.FieldSelector = "metadata.name=" + name;
    auto list = resources.List(lo);
    if (!list.ok()) return Failure("list", list.error());
    std::optional<json::object> found;
    for (auto& item : list->Items) {
      if (item.is_object() && kube::Name(item.get_object()) == name) found = std::move(item.get_object());
    }
    if (found) {
      if (!initial) *relisted = *found;
      seen = true;
      last = *found;
    } else if (seen) {
      *deleted = true;
      return util::Ok();
    }
    lo.ResourceVersion = list->ResourceVersion;
    auto w = resources.Watch(lo);
    if (!w.ok()) return Failure("watch", w.error());
    std::lock_guard<std::mutex> lock(mu);
    if (stopping) {
      (*w)->Stop();
      return util::Ok();
    }
    watcher = std::shared_ptr<kube::Watcher>(std::move(*w));
    return util::Ok();
  }

  std::shared_ptr<kube::Watcher> CurrentWatcher() {
    std::lock_guard<std::mutex> lock(mu);
    return watcher;
  }

  void DropWatcher() {
    std::lock_guard<std::mutex> lock(mu);
    watcher.reset();
  }

  // Hands the last state over, then tells the waiter the object is gone.
  void HandDeletion(json::object final_state) {
    if (queue.Send(std::move(final_state))) queue.Close();
  }

  void Run() {
    while (!Stopping()) {
      auto w = CurrentWatcher();
      if (!w) {
        std::optional<json::object> relisted;
        bool deleted = false;
        auto st = Establish(false, &relisted, &deleted);
        if (deleted) return HandDeletion(last);
        if (!st.ok()) {
          log::Debug("cannot watch, trying again", {{"name", name}, {"error", st.error()}});
          if (!Report(st.error()) || !Pause(kRestartDelay)) return;
          continue;
        }
        if (relisted && !queue.Send(std::move(*relisted))) return;
        continue;
      }
      auto next = w->Next(kEventPoll);
      if (!next.ok()) {
        if (Stopping()) return;
        log::Debug("watch ended, starting again", {{"name", name}, {"error", next.error()}});
        DropWatcher();
        if (!Report(Failure("watch", next.error())) || !Pause(kRestartDelay)) return;
        continue;
      }
      if (!next->has_value()) continue;
      // Events flow again: a later failure starts a new run, which is told.
      failing = false;
      kube::WatchEvent& ev = **next;
      if (kube::Name(ev.Object) != name) continue;
      if (ev.Type == "DELETED") return HandDeletion(std::move(ev.Object));
      if (ev.Type != "ADDED" && ev.Type != "MODIFIED") continue;
      // An object that appears in a watch started before its creation, or in
      // a fresh list after the watch fell behind, is as good as an update.
      seen = true;
      last = ev.Object;
      if (!queue.Send(std::move(ev.Object))) return;
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu);
      stopping = true;
      if (watcher) watcher->Stop();
      cv.notify_all();
    }
    queue.ShutDown();
    if (thread.joinable()) thread.join();
  }
};

CompletionWatch::CompletionWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}

CompletionWatch::~CompletionWatch() { state_->Stop(); }

std::unique_ptr<CompletionWatch> CompletionWatch::Start(const kube::ResourceClient& resources,
                                                        const std::string& name, const WaitKind& kind,
                                                        util::Clock& clock) {
  auto state = std::make_shared<State>(resources, name, kind, clock);
  log::Debug(kind.registeringMessage);
  std::optional<json::object> unused;
  bool deleted = false;
  auto st = state->Establish(true, &unused, &deleted);
  if (!st.ok())
    log::Debug("cannot watch yet, the watch will try again", {{"name", name}, {"error", st.error()}});
  state->thread = std::thread([s = state.get()] { s->Run(); });
  log::Debug(kind.startedMessage);
  return std::unique_ptr<CompletionWatch>(new CompletionWatch(std::move(state)));
}

util::Status CompletionWatch::Wait(const ProgressFunc& progress, std::chrono::nanoseconds timeout,
                                   const std::shared_ptr<WaitInterrupt>& interrupt) {
  State& st = *state_;
  const WaitKind& kind = st.kind;
  using Q = HandoffQueue<json::object>;
  if (interrupt) interrupt->SetWake([&st] { st.queue.Wake(); });
  struct Disconnect {
    const std::shared_ptr<WaitInterrupt>& interrupt;
    ~Disconnect() {
      if (interrupt) interrupt->SetWake(nullptr);
    }
  } disconnect{interrupt};
  Progress current;
  // A wait that ends without a final state (past its timeout, refused,
  // deleted, interrupted) still tells the display that it is over, so the
  // display makes way before the caller logs why.
  struct EndDisplay {
    const ProgressFunc& progress;
    const Progress& current;
    ~EndDisplay() {
      if (!progress || current.Finished) return;
      Progress last = current;
      last.Finished = true;
      progress(last);
    }
  } end_display{progress, current};
  const auto start = st.clock.Now();
  const bool bounded = timeout > std::chrono::nanoseconds::zero();
  const auto deadline = start + std::chrono::duration_cast<util::Clock::Duration>(timeout);
  auto next_tick = start + kTick;
  for (;;) {
    if (interrupt && interrupt->Fired()) return ErrWaitInterrupted();
    if (bounded && st.clock.Now() >= deadline)
      return util::WrapText(ErrWaitTimedOut(),
                            fmt::format("timed out after {} waiting for {} {} to finish",
                                        util::FormatDuration(timeout), kind.kind, st.name));
    json::object obj;
    switch (st.queue.Receive(&obj, bounded ? std::min(next_tick, deadline) : next_tick, st.clock)) {
      case Q::Received::kTimeout:
        if (st.clock.Now() < next_tick) continue;  // the deadline: judged above
        log::Debug(kind.tickMessage);
        next_tick += kTick;
        if (progress) progress(current);
        continue;
      case Q::Received::kWoken: {
        std::string retrying;
        {
          std::lock_guard<std::mutex> lock(st.mu);
          if (st.refusal) return *st.refusal;
          retrying = std::move(st.retrying);
          st.retrying.clear();
        }
        if (!retrying.empty() && progress) {
          Progress notice = current;
          notice.Retrying = std::move(retrying);
          progress(notice);
        }
        continue;
      }
      case Q::Received::kClosed:
        return ErrResourceDeleted();
      case Q::Received::kValue:
        break;
    }
    current = progressOf(obj, kind.itemsDoneField);
    current.Finished = !phaseUnfinished(current.Phase);
    if (progress) progress(current);
    if (!current.Finished) continue;
    log::Debug(fmt::format(fmt::runtime(kind.completedFormat), current.Phase));
    if (current.Phase == "Completed") return util::Ok();
    return util::Errorf("{} {}", kind.kind, current.Phase);
  }
}

}  // namespace tarvex::backup
