#include "support/velero.h"

#include <algorithm>
#include <boost/json/parse.hpp>

#include "kubeserver/http_server.h"
#include "support/loopback_server.h"

namespace tarvex::testing {
namespace json = boost::json;

namespace {

// Objects made by VeleroObject are finished already; the controllers pass
// them over.
constexpr const char* kLeaveAlone = "tests.tarvex/seeded";
// Object stores hand out pre-signed addresses whose query is a credential.
const std::string kPresigned =
    std::string("?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Signature=") + kDownloadSignature;

kubeserver::ResourceType VeleroKind(const char* kind, const char* plural) {
  kubeserver::ResourceType t;
  t.group = "velero.io";
  t.version = "v1";
  t.kind = kind;
  t.plural = plural;
  t.namespaced = true;
  return t;
}

std::string Field(const json::object& obj, const char* a, const char* b) {
  auto it = obj.find(a);
  if (it == obj.end() || !it->value().is_object()) return "";
  auto jt = it->value().get_object().find(b);
  if (jt == it->value().get_object().end() || !jt->value().is_string()) return "";
  return std::string(jt->value().get_string());
}

bool LeftAlone(const json::object& obj) {
  auto md = obj.find("metadata");
  if (md == obj.end() || !md->value().is_object()) return false;
  auto ann = md->value().get_object().find("annotations");
  return ann != md->value().get_object().end() && ann->value().is_object() &&
         ann->value().get_object().contains(kLeaveAlone);
}

}  // namespace

void RegisterVeleroKinds(kubeserver::KubeServer& server) {
  server.RegisterResource(VeleroKind("Backup", "backups"));
  server.RegisterResource(VeleroKind("DeleteBackupRequest", "deletebackuprequests"));
  server.RegisterResource(VeleroKind("Restore", "restores"));
  server.RegisterResource(VeleroKind("Schedule", "schedules"));
  server.RegisterResource(VeleroKind("DownloadRequest", "downloadrequests"));
  (void)server.Seed(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"velero"}})"));
}

json::object VeleroObject(const std::string& kind, const std::string& name, const std::string& phase,
                          const std::string& created, const std::string& started, const std::string& ended) {
  json::object status;
  if (!phase.empty()) status["phase"] = phase;
  if (!started.empty()) status["startTimestamp"] = started;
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

FakeVelero::FakeVelero(kubeserver::KubeServer& server, Options options)
    : server_(server), options_(options) {}

FakeVelero::~FakeVelero() {
  if (logs_) logs_->Stop();
}

void FakeVelero::Start() {
  RegisterVeleroKinds(server_);
  ServerOptions so;
  so.tls = false;
  logs_ = std::make_unique<LoopbackServer>(so, [this](const RawRequest& req) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string prefix = "/logs/";
    std::string path = req.target.substr(0, req.target.find('?'));
    if (path.rfind(prefix, 0) == 0) {
      if (auto failing = log_errors_.find(path.substr(prefix.size())); failing != log_errors_.end())
        return MakeResponse(failing->second.first, failing->second.second, "text/plain");
      auto it = logs_by_restore_.find(path.substr(prefix.size()));
      if (it != logs_by_restore_.end()) return MakeResponse(200, it->second, "application/octet-stream");
    }
    return MakeResponse(404, "no such log\n", "text/plain");
  });
  (void)logs_->Start();

  for (const char* plural : {"backups", "restores"}) {
    kubeserver::Controller c;
    c.group = "velero.io";
    c.plural = plural;
    c.events = {"ADDED", "MODIFIED"};
    c.delay = options_.step;
    std::string kind = std::string(plural) == "backups" ? "Backup" : "Restore";
    c.run = [this, kind](kubeserver::KubeServer&, const std::string&, const json::object& obj) {
      Step(kind, obj);
    };
    server_.AddController(std::move(c));
  }
  kubeserver::Controller deletions;
  deletions.group = "velero.io";
  deletions.plural = "deletebackuprequests";
  deletions.run = [](kubeserver::KubeServer& server, const std::string&, const json::object& req) {
    (void)server.DeleteObject("velero.io/v1", "Backup", "velero", Field(req, "spec", "backupName"));
  };
  server_.AddController(std::move(deletions));
  kubeserver::Controller downloads;
  downloads.group = "velero.io";
  downloads.plural = "downloadrequests";
  downloads.run = [this](kubeserver::KubeServer&, const std::string&, const json::object& req) {
    AnswerDownload(req);
  };
  server_.AddController(std::move(downloads));
}

void FakeVelero::SetFinalPhase(const std::string& name, const std::string& phase) {
  std::lock_guard<std::mutex> lock(mu_);
  final_phase_[name] = phase;
}

void FakeVelero::SetLaterPhases(const std::string& name, std::vector<std::string> phases) {
  std::lock_guard<std::mutex> lock(mu_);
  later_phases_[name] = std::move(phases);
}

void FakeVelero::SetBeforeFinish(BeforeFinish hook) {
  std::lock_guard<std::mutex> lock(mu_);
  before_finish_ = std::move(hook);
}

void FakeVelero::SetRestoreLog(const std::string& restore, const std::string& text) {
  SetRestoreLogBody(restore, kubeserver::Gzip(text));
}

void FakeVelero::SetRestoreLogBody(const std::string& restore, const std::string& body) {
  std::lock_guard<std::mutex> lock(mu_);
  logs_by_restore_[restore] = body;
}

void FakeVelero::SetRestoreLogError(const std::string& restore, int status, std::string body) {
  std::lock_guard<std::mutex> lock(mu_);
  log_errors_[restore] = {status, std::move(body)};
}

void FakeVelero::ServeLogsOverUntrustedHTTPS() {
  std::lock_guard<std::mutex> lock(mu_);
  https_ = true;
}

void FakeVelero::Step(const std::string& kind, const json::object& obj) {
  if (LeftAlone(obj)) return;
  const std::string name = Field(obj, "metadata", "name");
  const std::string phase = Field(obj, "status", "phase");
  std::string final_phase = "Completed";
  BeforeFinish hook;
  std::vector<std::string> later;
  {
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
    done = options_.total_items / 2;
  } else if (phase == "InProgress" || std::find(later.begin(), later.end(), phase) != later.end()) {
    // Through the later phases Velero may add (data movers, the finalizer).
    auto at = std::find(later.begin(), later.end(), phase);
    size_t next_later = at == later.end() ? 0 : static_cast<size_t>(at - later.begin()) + 1;
    done = options_.total_items;
    if (next_later < later.size()) {
      next = later[next_later];
    } else {
      if (hook && !hook(server_, name)) return;
      next = final_phase;
    }
  } else {
    return;
  }
  (void)server_.ModifyObject(
      "velero.io/v1", kind, "velero", name, [&](json::object& o, bool exists) -> util::Status {
        if (!exists) return util::Error::New("gone");
        json::object& status = o["status"].emplace_object();
        status["phase"] = next;
        if (next != "New") {
          status["startTimestamp"] = kubeserver::NowTimestamp();
          status["progress"] = json::object{{"totalItems", options_.total_items}, {done_field, done}};
        }
        if (next == final_phase)
          status[kind == "Backup" ? "expiration" : "completionTimestamp"] = kubeserver::NowTimestamp();
        return util::Ok();
      });
}

void FakeVelero::AnswerDownload(const json::object& request) {
  const std::string name = Field(request, "metadata", "name");
  auto target = request.find("spec");
  std::string restore;
  if (target != request.end() && target->value().is_object())
    restore = Field(target->value().get_object(), "target", "name");
  std::string url;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (https_) {
      auto it = logs_by_restore_.find(restore);
      url = server_.ServeFile("/logs/" + restore,
                              it == logs_by_restore_.end() ? kubeserver::Gzip("") : it->second);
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

}  // namespace tarvex::testing
