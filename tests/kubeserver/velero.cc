/*
 * Plays Velero's part against the test API server. Start registers the kinds, brings up a loopback
 * HTTP server for restore logs and then adds the controllers. For a Backup or Restore, Step writes
 * one phase per call, and the MODIFIED event of that write brings the next call, until a final
 * phase stops the chain. The setters fill maps guarded by mu_; Step, AnswerDownload and the log
 * server's handler read them when they run, so a setting counts from the next step or request on.
 */
#include "kubeserver/velero.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <ctime>

#include "kubeserver/http_server.h"
#include "kubeserver/kube_server.h"
#include "support/loopback_server.h"
#include "util/duration.h"

namespace tarvex::kubeserver {
namespace json = boost::json;

namespace {

// Objects made by VeleroObject are finished already; the controllers pass
// them over.
constexpr const char* kLeaveAlone = "tests.tarvex/seeded";
// Object stores hand out pre-signed addresses whose query is a credential.
const std::string kPresigned =
    std::string("?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Signature=") + kVeleroDownloadSignature;

// The plural is the path segment clients use, as in /apis/velero.io/v1/namespaces/velero/backups.
ResourceType VeleroKind(const char* kind, const char* plural) {
  ResourceType t;
  t.group = "velero.io";
  t.version = "v1";
  t.kind = kind;
  t.plural = plural;
  t.namespaced = true;
  return t;
}

// The string at obj[a][b], or "" when either level is missing or has another type. Step relies on
// this: an object without a status reads as phase "" and is taken for a new one.
std::string Field(const json::object& obj, const char* a, const char* b) {
  auto it = obj.find(a);
  if (it == obj.end() || !it->value().is_object()) return "";
  auto jt = it->value().get_object().find(b);
  if (jt == it->value().get_object().end() || !jt->value().is_string()) return "";
  return std::string(jt->value().get_string());
}

// Just the presence of the annotation counts, not its value. An object without metadata or
// annotations is not left alone.
bool LeftAlone(const json::object& obj) {
  auto md = obj.find("metadata");
  if (md == obj.end() || !md->value().is_object()) return false;
  auto ann = md->value().get_object().find("annotations");
  return ann != md->value().get_object().end() && ann->value().is_object() &&
         ann->value().get_object().contains(kLeaveAlone);
}

// The time ttl (a duration such as 720h0m0s) from now, as an API timestamp.
std::string TimestampAfter(const std::string& ttl) {
  // An empty, unreadable, zero or negative ttl falls back to 30 * 24 * 3600 = 2592000 seconds, the
  // same span that 720h0m0s gives.
  auto parsed = util::ParseDuration(ttl);
  auto keep = parsed.ok() && parsed->count() > 0 ? std::chrono::duration_cast<std::chrono::seconds>(*parsed)
                                                 : std::chrono::seconds(30 * 24 * 3600);
  std::time_t at = std::time(nullptr) + static_cast<std::time_t>(keep.count());
  std::tm tm{};
  // UTC, since the format below ends in a literal Z; the _r form keeps the result in tm rather
  // than in a buffer shared between threads.
  gmtime_r(&at, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// A restore's log as Velero writes it: logrus text lines.
std::string RestoreLog(const std::string& restore, const std::string& backup, const std::string& phase,
                       int64_t items) {
  std::string at = NowTimestamp();
  // The restore field closes each line, so further fields such as phase= must be put in before it.
  std::string tail = " restore=velero/" + restore + "\n";
  std::string log = "time=\"" + at + "\" level=info msg=\"starting restore\"" + tail;
  log += "time=\"" + at + "\" level=info msg=\"Starting restore of backup velero/" + backup + "\"" + tail;
  log += "time=\"" + at + "\" level=info msg=\"Restored " + std::to_string(items) +
         " items out of an estimated total of " + std::to_string(items) +
         " (estimate will change throughout the restore)\"" + tail;
  log += "time=\"" + at + "\" level=info msg=\"restore completed\" phase=" + phase + tail;
  return log;
}

}  // namespace

// Enough by itself for a test that wants the kinds without the behaviour: with no controllers
// added, objects keep the status they were written with.
void RegisterVeleroKinds(KubeServer& server) {
  server.RegisterResource(VeleroKind("Backup", "backups"));
  server.RegisterResource(VeleroKind("DeleteBackupRequest", "deletebackuprequests"));
  server.RegisterResource(VeleroKind("Restore", "restores"));
  server.RegisterResource(VeleroKind("Schedule", "schedules"));
  server.RegisterResource(VeleroKind("DownloadRequest", "downloadrequests"));
  server.RegisterResource(VeleroKind("BackupStorageLocation", "backupstoragelocations"));
  (void)server.Seed(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"velero"}})"));
}

// Empty arguments leave their status fields out. The annotation is what makes Step return at once;
// without it a phase such as InProgress would be carried on to a final one.
json::object VeleroObject(const std::string& kind, const std::string& name, const std::string& phase,
                          const std::string& created, const std::string& started, const std::string& ended) {
  json::object status;
  if (!phase.empty()) status["phase"] = phase;
  if (!started.empty()) status["startTimestamp"] = started;
  // The last argument means something else for a Backup: when it expires, not when it completed.
  if (!ended.empty()) status[kind == "Backup" ? "expiration" : "completionTimestamp"] = ended;
  json::object obj{{"apiVersion", "velero.io/v1"},
                   {"kind", kind},
                   {"metadata",
                    {{"name", name},
                     {"namespace", "velero"},
                     {"creationTimestamp", created},
                     {"annotations", {{kLeaveAlone, "true"}}}}},
                   {"spec", json::object()},
                   {"status", status}};
  return obj;
}

// Keeps a reference, so the server must outlive this object. Nothing is registered or started
// before Start.
Velero::Velero(KubeServer& server, Options options) : server_(server), options_(options) {}

// The log handler uses mu_ and the maps, so its server is stopped before the members are
// destroyed. logs_ is null when Start was never called.
Velero::~Velero() {
  if (logs_) logs_->Stop();
}

// If the log server fails to start, this returns before a controller is added, though the kinds
// are registered by then.
util::Status Velero::Start() {
  RegisterVeleroKinds(server_);
  testing::ServerOptions so;
  so.tls = false;
  logs_ = std::make_unique<testing::LoopbackServer>(so, [this](const testing::RawRequest& req) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string prefix = "/logs/";
    // Drops the signature query: "/logs/r1?X-Amz-..." becomes "/logs/r1". Without a '?' find gives
    // npos and substr keeps the whole target.
    std::string path = req.target.substr(0, req.target.find('?'));
    if (path.rfind(prefix, 0) == 0) {
      // Looked up before the logs, so an error set for a restore wins over a log stored for it.
      if (auto failing = log_errors_.find(path.substr(prefix.size())); failing != log_errors_.end())
        return testing::MakeResponse(failing->second.first, failing->second.second, "text/plain");
      // The stored bytes go out unchanged under a neutral content type, leaving it to the client
      // to decompress them.
      auto it = logs_by_restore_.find(path.substr(prefix.size()));
      if (it != logs_by_restore_.end())
        return testing::MakeResponse(200, it->second, "application/octet-stream");
    }
    return testing::MakeResponse(404, "no such log\n", "text/plain");
  });
  // Has to come before the controllers are added, as AnswerDownload asks logs_ for its URL.
  TARVEX_RETURN_IF_ERROR(logs_->Start());

  for (const char* plural : {"backups", "restores"}) {
    Controller c;
    c.group = "velero.io";
    c.plural = plural;
    // ADDED starts the chain and MODIFIED keeps it going: without the latter a resource would stop
    // at New.
    c.events = {"ADDED", "MODIFIED"};
    c.delay = options_.step;
    std::string kind = std::string(plural) == "backups" ? "Backup" : "Restore";
    // kind is captured by value because the controller outlives this loop iteration.
    c.run = [this, kind](KubeServer&, const std::string&, const json::object& obj) { Step(kind, obj); };
    server_.AddController(std::move(c));
  }
  Controller deletions;
  deletions.group = "velero.io";
  deletions.plural = "deletebackuprequests";
  // Deletes the Backup named in spec.backupName and drops the result, so a name that matches
  // nothing is not reported here. The request itself gets no status.
  deletions.run = [](KubeServer& server, const std::string&, const json::object& req) {
    (void)server.DeleteObject("velero.io/v1", "Backup", "velero", Field(req, "spec", "backupName"));
  };
  server_.AddController(std::move(deletions));
  Controller downloads;
  downloads.group = "velero.io";
  downloads.plural = "downloadrequests";
  downloads.run = [this](KubeServer&, const std::string&, const json::object& req) { AnswerDownload(req); };
  server_.AddController(std::move(downloads));
  // Velero validates a new schedule and marks it Enabled; the backups it
  // would take at each tick are left to the test that wants them.
  Controller schedules;
  schedules.group = "velero.io";
  schedules.plural = "schedules";
  schedules.delay = options_.step;
  schedules.run = [](KubeServer& server, const std::string&, const json::object& schedule) {
    (void)server.ModifyObject(
        "velero.io/v1", "Schedule", StringAt(schedule, "metadata", "namespace"),
        StringAt(schedule, "metadata", "name"),
        [](json::object& o, bool exists) -> util::Status {
          // The schedule may have been deleted during the delay; the error keeps it from being
          // written back.
          if (!exists) return util::Error::New("gone");
          o["status"] = json::object{{"phase", "Enabled"}};
          return util::Ok();
        },
        true);
  };
  server_.AddController(std::move(schedules));
  return util::Ok();
}

// Keyed by name alone, so a Backup and a Restore of the same name share the setting. The same
// holds for SetLaterPhases.
void Velero::SetFinalPhase(const std::string& name, const std::string& phase) {
  std::lock_guard<std::mutex> lock(mu_);
  final_phase_[name] = phase;
}

// Replaces an earlier list. Step finds its place by looking the current phase up in the list, so
// the phases should differ from each other.
void Velero::SetLaterPhases(const std::string& name, std::vector<std::string> phases) {
  std::lock_guard<std::mutex> lock(mu_);
  later_phases_[name] = std::move(phases);
}

// One hook serves both kinds and all names; an empty function removes it.
void Velero::SetBeforeFinish(BeforeFinish hook) {
  std::lock_guard<std::mutex> lock(mu_);
  before_finish_ = std::move(hook);
}

// Takes plain text and compresses it; SetRestoreLogBody is the way to send bytes that are not
// gzip.
void Velero::SetRestoreLog(const std::string& restore, const std::string& text) {
  SetRestoreLogBody(restore, testing::Gzip(text));
}

// A body set before the restore finishes also keeps Step from writing its generated log.
void Velero::SetRestoreLogBody(const std::string& restore, const std::string& body) {
  std::lock_guard<std::mutex> lock(mu_);
  logs_by_restore_[restore] = body;
}

// Applies to the loopback log server; the HTTPS path in AnswerDownload does not consult
// log_errors_.
void Velero::SetRestoreLogError(const std::string& restore, int status, std::string body) {
  std::lock_guard<std::mutex> lock(mu_);
  log_errors_[restore] = {status, std::move(body)};
}

// There is no way back to plain HTTP, but addresses handed out earlier still point at the loopback
// server.
void Velero::ServeLogsOverUntrustedHTTPS() {
  std::lock_guard<std::mutex> lock(mu_);
  https_ = true;
}

// Moves one resource one phase on, judged by the phase in the event's object. With later phases
// {"Finalizing"} the calls write New, InProgress, Finalizing and Completed in turn.
void Velero::Step(const std::string& kind, const json::object& obj) {
  if (LeftAlone(obj)) return;
  const std::string name = Field(obj, "metadata", "name");
  const std::string phase = Field(obj, "status", "phase");
  std::string final_phase = "Completed";
  BeforeFinish hook;
  std::vector<std::string> later;
  {
    // The settings are copied so that the hook runs without mu_ held. A hook that calls one of the
    // setters would otherwise deadlock, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = final_phase_.find(name); it != final_phase_.end()) final_phase = it->second;
    if (auto it = later_phases_.find(name); it != later_phases_.end()) later = it->second;
    hook = before_finish_;
  }
  const char* done_field = kind == "Backup" ? "itemsBackedUp" : "itemsRestored";
  std::string next;
  int64_t done = 0;
  if (phase.empty()) {
    next = "New";
  } else if (phase == "New") {
    next = "InProgress";
    // Integer division: 8 items show 4 done, 9 also show 4.
    done = options_.total_items / 2;
  } else if (phase == "InProgress" || std::find(later.begin(), later.end(), phase) != later.end()) {
    // Through the later phases Velero may add (data movers, the finalizer).
    auto at = std::find(later.begin(), later.end(), phase);
    // The index of the phase to write next. With later = {A, B}, InProgress is not in the list and
    // gives 0 (A), A gives 1 (B), and B gives 2, which is past the end and leads to the final
    // phase.
    size_t next_later = at == later.end() ? 0 : static_cast<size_t>(at - later.begin()) + 1;
    done = options_.total_items;
    if (next_later < later.size()) {
      next = later[next_later];
    } else {
      // When the hook returns false nothing is written, so no event follows and the resource rests
      // in its present phase until something else modifies it.
      if (hook && !hook(server_, name)) return;
      next = final_phase;
    }
  } else {
    // A final phase, or one this controller does not know, ends the chain: no write, hence no
    // further event.
    return;
  }
  // The log is there before anyone can see the restore finished and ask for it.
  if (kind == "Restore" && next == final_phase && options_.write_restore_logs) {
    std::lock_guard<std::mutex> lock(mu_);
    // A log the test has set is kept; one is generated just when none is stored.
    if (!logs_by_restore_.contains(name))
      logs_by_restore_[name] =
          testing::Gzip(RestoreLog(name, Field(obj, "spec", "backupName"), next, options_.total_items));
  }
  (void)server_.ModifyObject(
      "velero.io/v1", kind, "velero", name, [&](json::object& o, bool exists) -> util::Status {
        // The hook above, or a client, may have deleted the object since the event.
        if (!exists) return util::Error::New("gone");
        json::value& held = o["status"];
        // Copied out first, because emplace_object below destroys the old status and its strings.
        std::string started = held.is_object() ? StringAt(o, "status", "startTimestamp") : "";
        json::object& status = held.emplace_object();
        status["phase"] = next;
        // A resource in New has neither a start time nor progress. The start time is first set at
        // InProgress and carried through the later phases unchanged.
        if (next != "New") {
          status["startTimestamp"] = started.empty() ? NowTimestamp() : started;
          status["progress"] = json::object{{"totalItems", options_.total_items}, {done_field, done}};
        }
        if (next == final_phase) {
          status["completionTimestamp"] = NowTimestamp();
          // Velero keeps a backup for its ttl, 30 days when none is given.
          if (kind == "Backup") status["expiration"] = TimestampAfter(Field(o, "spec", "ttl"));
        }
        return util::Ok();
      });
}

// Answers with an address whether or not a log exists. The target's kind is not looked at, just
// its name.
void Velero::AnswerDownload(const json::object& request) {
  const std::string name = Field(request, "metadata", "name");
  // Field reads two levels and the name lies three deep (spec.target.name), so spec is unwrapped
  // first.
  auto target = request.find("spec");
  std::string restore;
  if (target != request.end() && target->value().is_object())
    restore = Field(target->value().get_object(), "target", "name");
  std::string url;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (https_) {
      auto it = logs_by_restore_.find(restore);
      // The content is fixed at this moment, and a missing log becomes gzip of an empty text. The
      // loopback server instead looks the log up at each GET and answers 404 when there is none.
      url = server_.ServeFile("/logs/" + restore,
                              it == logs_by_restore_.end() ? testing::Gzip("") : it->second);
    } else {
      url = logs_->Url() + "/logs/" + restore;
    }
    url += kPresigned;
  }
  (void)server_.ModifyObject("velero.io/v1", "DownloadRequest", "velero", name,
                             [&](json::object& o, bool exists) -> util::Status {
                               if (!exists) return util::Error::New("gone");
                               o["status"] = json::object{{"phase", "Processed"}, {"downloadURL", url}};
                               return util::Ok();
                             });
}

}  // namespace tarvex::kubeserver
