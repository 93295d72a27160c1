#include "backup/completion_watch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "backup/errors.h"
#include "backup/handoff_queue.h"
#include "kube/objects.h"
#include "log/logger.h"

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

}  // namespace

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

  // Lists the object and watches from that list. After a restart the object
  // found is handed over like an update, and its absence, once it was seen,
  // is a deletion (*deleted).
  util::Status Establish(bool initial, std::optional<json::object>* relisted, bool* deleted) {
    kube::ListOptions lo;
    lo.FieldSelector = "metadata.name=" + name;
    auto list = resources.List(lo);
    if (!list.ok()) return list.error();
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
    if (!w.ok()) return w.error();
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
          if (!Pause(kRestartDelay)) return;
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
        if (!Pause(kRestartDelay)) return;
        continue;
      }
      if (!next->has_value()) continue;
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

util::Status CompletionWatch::Wait(const ProgressFunc& progress) {
  const WaitKind& kind = state_->kind;
  Progress current;
  auto next_tick = state_->clock.Now() + kTick;
  for (;;) {
    json::object obj;
    switch (state_->queue.Receive(&obj, next_tick, state_->clock)) {
      case HandoffQueue<json::object>::Received::kTimeout:
        log::Debug(kind.tickMessage);
        next_tick += kTick;
        if (progress) progress(current);
        continue;
      case HandoffQueue<json::object>::Received::kClosed:
        return ErrResourceDeleted();
      case HandoffQueue<json::object>::Received::kValue:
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
