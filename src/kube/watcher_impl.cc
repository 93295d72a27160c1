#include "kube/watcher_impl.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "kube/query.h"
#include "kube/rest_transport.h"
#include "util/clock.h"

namespace tarvex::kube {
namespace json = boost::json;

const util::Error& ErrWatchStopped() {
  static const util::Error err = util::Error::New("watch stopped");
  return err;
}

namespace {

// Consecutive failed watch requests (without any event between) after which
// the watch gives up.
constexpr int kMaxFailures = 5;
constexpr size_t kMaxEventBytes = size_t{16} << 20;
// Decoded events waiting for Next. A reader that is ahead waits for Next to
// take some, and so leaves the rest in the connection: a server that streams
// faster than the caller handles events is slowed down, not buffered.
constexpr size_t kMaxQueuedEvents = 64;

std::string Key(const json::object& obj) { return NamespaceOf(obj) + "/" + Name(obj); }

// The one name a field selector "metadata.name=NAME" asks for; empty for
// any other selector.
std::string SelectedName(const std::string& selector) {
  constexpr std::string_view kPrefix = "metadata.name=";
  if (selector.rfind(kPrefix, 0) != 0 || selector.find(',') != std::string::npos) return "";
  return selector.substr(kPrefix.size());
}

class WatcherImpl : public Watcher {
 public:
  WatcherImpl(ResourceClient resource, std::shared_ptr<RestTransport> transport, ListOptions options)
      : resource_(std::move(resource)),
        transport_(std::move(transport)),
        clock_(transport_->Clock()),
        options_(std::move(options)) {
    rv_ = options_.ResourceVersion;
    only_name_ = SelectedName(options_.FieldSelector);
  }

  ~WatcherImpl() override {
    Stop();
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }

  util::Result<std::optional<WatchEvent>> Next(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lock(mu_);
    clock_.WaitFor(lock, cv_, timeout, [this] { return !queue_.empty() || stopped_ || ended_; });
    if (stopped_) return ErrWatchStopped();
    if (!queue_.empty()) {
      WatchEvent ev = std::move(queue_.front());
      queue_.pop_front();
      cv_.notify_all();
      return std::optional<WatchEvent>(std::move(ev));
    }
    if (ended_) return *end_error_;
    return std::optional<WatchEvent>();
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopped_) return;
    stopped_ = true;
    cancel_.Cancel();
    cv_.notify_all();
  }

 private:
  bool Stopped() {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_;
  }

  void Push(std::string type, json::object obj) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return queue_.size() < kMaxQueuedEvents || stopped_; });
    if (stopped_) return;
    queue_.push_back(WatchEvent{std::move(type), std::move(obj)});
    cv_.notify_all();
  }

  void End(util::Error err) {
    std::lock_guard<std::mutex> lock(mu_);
    ended_ = true;
    end_error_ = std::move(err);
    cv_.notify_all();
  }

  bool Selected(const json::object& obj) const { return only_name_.empty() || Name(obj) == only_name_; }

  // Sleeps unless stopped; false when stopped.
  bool Backoff(int failures) {
    std::unique_lock<std::mutex> lock(mu_);
    auto delay = std::chrono::milliseconds(200) * (1 << std::min(failures, 4));
    clock_.WaitFor(lock, cv_, delay, [this] { return stopped_; });
    return !stopped_;
  }

  // Lists the objects and delivers what changed since the objects we knew.
  util::Status Relist() {
    ListOptions lo = options_;
    TARVEX_ASSIGN_OR_RETURN(auto list, resource_.List(lo));
    std::map<std::string, json::object> fresh;
    for (auto& item : list.Items) {
      if (!item.is_object() || !Selected(item.get_object())) continue;
      json::object& obj = item.get_object();
      std::string key = Key(obj);
      auto it = known_.find(key);
      if (it == known_.end()) {
        Push("ADDED", obj);
      } else if (ResourceVersion(it->second) != ResourceVersion(obj)) {
        Push("MODIFIED", obj);
      }
      fresh.emplace(std::move(key), std::move(obj));
    }
    for (auto& [key, obj] : known_) {
      if (!fresh.count(key)) Push("DELETED", std::move(obj));
    }
    known_ = std::move(fresh);
    rv_ = list.ResourceVersion;
    return util::Ok();
  }

  // One watch request; returns when the server ends it, on a failure, or on
  // a 410 (relist_ set).
  util::Status WatchOnce(bool* got_event, bool* got_line) {
    Query q;
    q.Add("watch", "true");
    if (!options_.LabelSelector.empty()) q.Add("labelSelector", options_.LabelSelector);
    if (!options_.FieldSelector.empty()) q.Add("fieldSelector", options_.FieldSelector);
    if (!rv_.empty()) q.Add("resourceVersion", rv_);
    q.Add("allowWatchBookmarks", "true");
    if (options_.TimeoutSeconds > 0) q.Add("timeoutSeconds", std::to_string(options_.TimeoutSeconds));
    std::string pending;
    util::Status failure;
    auto on_data = [&](std::string_view data) {
      // What is pending holds no line feed: only the new bytes need a look.
      size_t unsearched = pending.size();
      pending.append(data);
      size_t start = 0;
      for (;;) {
        size_t nl = pending.find('\n', std::max(start, unsearched));
        if (nl == std::string::npos) break;
        std::string_view line(pending.data() + start, nl - start);
        start = nl + 1;
        if (line.find_first_not_of(" \r\t") == std::string_view::npos) continue;
        *got_line = true;
        if (!HandleLine(line, got_event, &failure)) {
          pending.erase(0, start);
          return false;
        }
      }
      pending.erase(0, start);
      // One event is one object, as big as the server's limit allows at
      // most; a line without end is refused as Go's stream decoder does.
      if (pending.size() > kMaxEventBytes) {
        failure = util::Error::New(
            "cannot decode watch event: object to decode was longer than maximum allowed size");
        return false;
      }
      return true;
    };
    auto st = transport_->Stream(resource_.CollectionPath() + q.Encode(), on_data, cancel_,
                                 RestTransport::Silence::kAllowed);
    if (!failure.ok()) return failure;
    if (!st.ok()) {
      if (IsGone(st.error())) {
        relist_ = true;
        return util::Ok();
      }
      return st;
    }
    // The last line may come without its line feed.
    if (pending.find_first_not_of(" \r\t\n") != std::string::npos) HandleLine(pending, got_event, &failure);
    return failure;
  }

  // false ends the current request.
  bool HandleLine(std::string_view line, bool* got_event, util::Status* failure) {
    boost::system::error_code ec;
    json::value v = json::parse(line, ec);
    if (ec || !v.is_object()) {
      *failure = util::Errorf("cannot decode watch event: {}", ec ? ec.message() : "not an object");
      return false;
    }
    json::object& ev = v.get_object();
    std::string type = StringField(ev, {"type"});
    json::value* objv = ev.if_contains("object");
    if (objv == nullptr || !objv->is_object()) {
      *failure = util::Error::New("cannot decode watch event: no object");
      return false;
    }
    json::object& obj = objv->get_object();
    if (type == "ERROR") {
      int64_t code = IntField(obj, {"code"});
      std::string reason = StringField(obj, {"reason"});
      if (code == 410 || reason == "Gone" || reason == "Expired") {
        relist_ = true;
        return false;
      }
      *failure = NewAPIError(static_cast<int>(code == 0 ? 500 : code), json::serialize(obj));
      Push("ERROR", std::move(obj));
      return false;
    }
    std::string rv = ResourceVersion(obj);
    if (!rv.empty()) rv_ = rv;
    if (type == "BOOKMARK") return true;
    *got_event = true;
    // What a server sends beyond the one object asked for is neither kept
    // nor passed on.
    if (!Selected(obj)) return true;
    std::string key = Key(obj);
    if (type == "DELETED") {
      known_.erase(key);
    } else {
      known_[key] = obj;
    }
    Push(std::move(type), std::move(obj));
    return true;
  }

  void Run() {
    int failures = 0;
    if (rv_.empty()) relist_ = true;
    while (!Stopped()) {
      if (relist_) {
        auto st = Relist();
        if (Stopped()) break;
        if (!st.ok()) {
          if (++failures >= kMaxFailures || !RetryableError(st.error())) return End(st.error());
          if (!Backoff(failures)) break;
          continue;
        }
        relist_ = false;
      }
      bool got_event = false;
      bool got_line = false;
      auto st = WatchOnce(&got_event, &got_line);
      if (Stopped()) break;
      if (got_event) failures = 0;
      if (!st.ok()) {
        if (++failures >= kMaxFailures || !RetryableError(st.error())) return End(st.error());
        if (!Backoff(failures)) break;
      } else if (!got_line && !relist_) {
        // A watch that ended without a single line (a proxy closing it at
        // once) is not asked for again straight away.
        if (!Backoff(1)) break;
      }
    }
    End(ErrWatchStopped());
  }

  // Connection troubles and server overload are retried; a refusal (not
  // found, forbidden, invalid) is final.
  static bool RetryableError(const util::Error& err) {
    const APIError* api = AsAPIError(err);
    if (api == nullptr) return true;
    return api->Code() >= 500 || api->Code() == 429;
  }

  ResourceClient resource_;
  std::shared_ptr<RestTransport> transport_;
  util::Clock& clock_;
  ListOptions options_;
  std::string rv_;
  bool relist_ = false;
  std::map<std::string, json::object> known_;
  std::string only_name_;  // set when the field selector names one object

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<WatchEvent> queue_;
  bool stopped_ = false;
  bool ended_ = false;
  std::optional<util::Error> end_error_;
  transport::CancelToken cancel_;
  std::thread thread_;
};

}  // namespace

util::Result<std::unique_ptr<Watcher>> StartWatch(const ResourceClient& resource,
                                                  std::shared_ptr<RestTransport> transport,
                                                  const ListOptions& options) {
  auto w = std::make_unique<WatcherImpl>(resource, std::move(transport), options);
  w->Start();
  return std::unique_ptr<Watcher>(std::move(w));
}

}  // namespace tarvex::kube
