#include "kubeserver/api_handler.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cctype>
#include <thread>
#include <tuple>

#include "kubeserver/crd.h"
#include "kubeserver/merge.h"
#include "kubeserver/server_state.h"
#include "kubeserver/table.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

std::string HttpRequest::Header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? "" : it->second;
}

namespace {

using Query = std::multimap<std::string, std::string>;

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

Query ParseQuery(std::string_view q) {
  Query out;
  size_t start = 0;
  while (start < q.size()) {
    size_t amp = q.find('&', start);
    std::string_view part =
        q.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    start = amp == std::string_view::npos ? q.size() : amp + 1;
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      out.emplace(PercentDecode(part), "");
    } else {
      out.emplace(PercentDecode(part.substr(0, eq)), PercentDecode(part.substr(eq + 1)));
    }
  }
  return out;
}

std::string Param(const Query& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() ? "" : it->second;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view p =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!p.empty()) parts.emplace_back(p);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// One media range of an Accept header with its parameters.
struct MediaRange {
  std::string type;
  std::map<std::string, std::string> params;
};

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::vector<MediaRange> ParseAccept(const std::string& accept) {
  std::vector<MediaRange> out;
  size_t start = 0;
  while (start <= accept.size()) {
    size_t comma = accept.find(',', start);
    std::string part = accept.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    MediaRange m;
    size_t semi = part.find(';');
    m.type = Trim(part.substr(0, semi));
    while (semi != std::string::npos) {
      size_t next = part.find(';', semi + 1);
      std::string kv = part.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
      size_t eq = kv.find('=');
      if (eq != std::string::npos) m.params[Trim(kv.substr(0, eq))] = Trim(kv.substr(eq + 1));
      semi = next;
    }
    if (!m.type.empty()) out.push_back(std::move(m));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool Accepts(const std::string& accept, const std::string& group, const std::string& version,
             const std::string& as) {
  for (const auto& m : ParseAccept(accept)) {
    if (m.type != "application/json") continue;
    auto g = m.params.find("g");
    auto v = m.params.find("v");
    auto a = m.params.find("as");
    if (g != m.params.end() && g->second == group && v != m.params.end() && v->second == version &&
        a != m.params.end() && a->second == as) {
      return true;
    }
  }
  return false;
}

HttpResponse JsonResponse(int status, const json::value& body) {
  HttpResponse r;
  r.status = status;
  r.body = json::serialize(body);
  return r;
}

HttpResponse StatusResponse(const ApiStatus& status) {
  return JsonResponse(status.code, StatusToJson(status));
}

HttpResponse ErrorResponse(const util::Error& err) { return StatusResponse(StatusOf(err)); }

ApiOutcome Respond(HttpResponse r) {
  ApiOutcome o;
  o.response = std::move(r);
  return o;
}

struct Identity {
  bool authenticated = false;
  std::string user;
  std::vector<std::string> groups;
};

Identity Authenticate(ServerState& state, const HttpRequest& req) {
  Identity id;
  if (req.has_client_cert && !req.cert_common_name.empty()) {
    id.authenticated = true;
    id.user = req.cert_common_name;
    id.groups = req.cert_organizations;
  } else {
    std::string auth = req.Header("authorization");
    const std::string prefix = "Bearer ";
    if (auth.size() > prefix.size() && auth.compare(0, prefix.size(), prefix) == 0) {
      std::string token = Trim(auth.substr(prefix.size()));
      std::lock_guard lock(state.mu);
      for (const auto& [known, who] : state.tokens) {
        if (known.size() == token.size() && CRYPTO_memcmp(known.data(), token.data(), token.size()) == 0) {
          id.authenticated = true;
          id.user = who.user;
          id.groups = who.groups;
        }
      }
    }
  }
  if (id.authenticated) id.groups.push_back("system:authenticated");
  return id;
}

bool Authorize(ServerState& state, const AccessRequest& access) {
  Authorizer authorizer;
  {
    std::lock_guard lock(state.mu);
    if (!state.authorizer) return state.denied_users.count(access.user) == 0;
    authorizer = state.authorizer;
  }
  return authorizer(access);
}

std::optional<ApiStatus> Admit(ServerState& state, AdmissionRequest request) {
  AdmissionHook hook;
  {
    std::lock_guard lock(state.mu);
    hook = state.admission;
  }
  if (!hook) return std::nullopt;
  return hook(request);
}

util::Result<json::object> ParseBody(const std::string& body) {
  boost::system::error_code ec;
  json::value v = json::parse(body, ec);
  if (ec) {
    auto y = YamlToJson(body);
    if (!y.ok())
      return StatusError(BadRequest("the body of the request could not be decoded: " + ec.message()));
    v = std::move(y.value());
  }
  if (!v.is_object()) return StatusError(BadRequest("the body of the request must be an object"));
  return std::move(v.get_object());
}

// Checks that a body's apiVersion, kind and namespace fit the URL.
util::Status CheckBody(const ResourceType& type, const std::string& ns, json::object& body) {
  auto av = body.find("apiVersion");
  if (av != body.end() && av->value().is_string() && av->value().get_string() != type.GroupVersion()) {
    return StatusError(BadRequest("the API version in the data (" + std::string(av->value().get_string()) +
                                  ") does not match the expected API version (" + type.GroupVersion() + ")"));
  }
  auto kind = body.find("kind");
  if (kind != body.end() && kind->value().is_string() && kind->value().get_string() != type.kind) {
    return StatusError(BadRequest("the kind in the data (" + std::string(kind->value().get_string()) +
                                  ") does not match the expected kind (" + type.kind + ")"));
  }
  std::string body_ns = StringAt(body, "metadata", "namespace");
  if (type.namespaced && !body_ns.empty() && body_ns != ns) {
    return StatusError(
        BadRequest("the namespace of the provided object does not match the namespace sent on the request"));
  }
  return util::Ok();
}

json::object ListBody(const ResourceType& type, const ListResult& list) {
  json::object md;
  md["resourceVersion"] = std::to_string(list.resource_version);
  if (!list.continue_token.empty()) md["continue"] = list.continue_token;
  if (list.remaining >= 0) md["remainingItemCount"] = list.remaining;
  json::array items;
  items.reserve(list.items.size());
  for (const auto& item : list.items) items.push_back(item);
  json::object o;
  o["kind"] = type.ListKind();
  o["apiVersion"] = type.GroupVersion();
  o["metadata"] = std::move(md);
  o["items"] = std::move(items);
  return o;
}

TableObjects IncludeObject(const Query& q) {
  std::string v = Param(q, "includeObject");
  if (v == "None") return TableObjects::kNone;
  if (v == "Object") return TableObjects::kObject;
  return TableObjects::kMetadata;
}

std::pair<ExecHandler, bool> FindExecHandler(ServerState& state, const ExecRequest& req) {
  std::lock_guard lock(state.mu);
  for (auto it = state.exec_handlers.rbegin(); it != state.exec_handlers.rend(); ++it) {
    const ExecMatch& m = it->first;
    if (!m.ns.empty() && m.ns != req.ns) continue;
    if (!m.pod.empty() && m.pod != req.pod) continue;
    if (m.command.size() > req.command.size() ||
        !std::equal(m.command.begin(), m.command.end(), req.command.begin())) {
      continue;
    }
    return {it->second, m.read_stdin};
  }
  return {[](const ExecRequest& r) {
            std::string cmd;
            for (const auto& c : r.command) cmd += (cmd.empty() ? "" : " ") + c;
            return ExecResult{
                "", "kubeserver: no exec handler for pod " + r.ns + "/" + r.pod + " command [" + cmd + "]\n",
                126, std::chrono::milliseconds(0)};
          },
          false};
}

class ResourceRequest {
 public:
  ResourceRequest(ServerState& state, const HttpRequest& req, const Identity& id, const Query& q)
      : state_(state), req_(req), id_(id), q_(q) {}

  // segments after /api or /apis: [group,] version, ...
  ApiOutcome Handle(const std::string& group, const std::string& version, std::vector<std::string> rest) {
    bool watch_path = !rest.empty() && rest[0] == "watch";
    if (watch_path) rest.erase(rest.begin());
    std::string ns;
    std::string plural;
    std::string name;
    std::string sub;
    if (rest.size() >= 3 && rest[0] == "namespaces" && state_.catalog.Find(group, version, rest[2]) &&
        state_.catalog.Find(group, version, rest[2])->namespaced) {
      ns = rest[1];
      plural = rest[2];
      if (rest.size() >= 4) name = rest[3];
      if (rest.size() >= 5) sub = rest[4];
      if (rest.size() > 5) return Respond(StatusResponse(PathNotFound()));
    } else if (!rest.empty()) {
      plural = rest[0];
      if (rest.size() >= 2) name = rest[1];
      if (rest.size() >= 3) sub = rest[2];
      if (rest.size() > 3) return Respond(StatusResponse(PathNotFound()));
    } else {
      return Respond(StatusResponse(PathNotFound()));
    }
    auto type = state_.catalog.Find(group, version, plural);
    if (!type) return Respond(StatusResponse(PathNotFound()));
    if (!sub.empty() &&
        std::find(type->subresources.begin(), type->subresources.end(), sub) == type->subresources.end()) {
      return Respond(StatusResponse(PathNotFound()));
    }
    type_ = *type;
    ns_ = type_.namespaced ? ns : "";
    name_ = name;
    sub_ = sub;
    bool watch = watch_path || Param(q_, "watch") == "true" || Param(q_, "watch") == "1";
    const std::string& m = req_.method;
    std::string verb;
    if (sub_ == "exec") {
      verb = "create";
    } else if (m == "GET") {
      verb = watch ? "watch" : name_.empty() ? "list" : "get";
    } else if (m == "POST") {
      verb = "create";
    } else if (m == "PUT") {
      verb = "update";
    } else if (m == "PATCH") {
      verb = "patch";
    } else if (m == "DELETE") {
      verb = name_.empty() ? "deletecollection" : "delete";
    } else {
      return Respond(StatusResponse(MethodNotSupported(type_.group, type_.plural, m)));
    }
    AccessRequest access{id_.user, id_.groups, verb, type_.group, type_.plural, sub_, ns_, name_};
    if (!Authorize(state_, access)) {
      return Respond(
          StatusResponse(ForbiddenAccess(id_.user, verb, type_.group, type_.plural, sub_, name_, ns_)));
    }
    if (sub_ == "exec") return Exec();
    if (sub_ == "log") return Logs();
    if (sub_ == "scale") return Scale(verb);
    if (verb == "watch") return Watch();
    if (verb == "list") return List();
    if (verb == "get") return Get();
    if (verb == "create") {
      if (!name_.empty())
        return Respond(StatusResponse(MethodNotSupported(type_.group, type_.plural, "create")));
      return Create();
    }
    if (name_.empty()) {
      if (verb == "deletecollection") return DeleteCollection();
      return Respond(StatusResponse(MethodNotSupported(type_.group, type_.plural, verb)));
    }
    if (verb == "update") return Update();
    if (verb == "patch") return Patch();
    return Delete();
  }

 private:
  bool DryRun() const { return Param(q_, "dryRun") == "All"; }

  void AfterWrite(const json::object& object) {
    if (!DryRun() && type_.group == "apiextensions.k8s.io" && type_.plural == "customresourcedefinitions" &&
        sub_.empty()) {
      InstallCrd(state_.catalog, state_.store, object);
    }
  }

  bool WantsTable() const {
    return Accepts(req_.Header("accept"), "meta.k8s.io", "v1", "Table") ||
           Accepts(req_.Header("accept"), "meta.k8s.io", "v1beta1", "Table");
  }

  ApiOutcome Get() {
    auto obj = state_.store.Get(type_, ns_, name_);
    if (!obj.ok()) return Respond(ErrorResponse(obj.error()));
    if (WantsTable() && sub_.empty()) {
      TableOptions opts;
      opts.include = IncludeObject(q_);
      opts.resource_version = StringAt(*obj, "metadata", "resourceVersion");
      return Respond(JsonResponse(200, ToTable(type_, {*obj}, opts)));
    }
    return Respond(JsonResponse(200, *obj));
  }

  util::Result<ListOptions> Options() const {
    ListOptions opts;
    auto labels = LabelSelector::Parse(Param(q_, "labelSelector"));
    if (!labels.ok()) return StatusError(BadRequest(labels.error().Message()));
    opts.labels = *labels;
    auto fields = FieldSelector::Parse(Param(q_, "fieldSelector"));
    if (!fields.ok()) return StatusError(BadRequest(fields.error().Message()));
    opts.fields = *fields;
    std::string limit = Param(q_, "limit");
    if (!limit.empty()) opts.limit = std::strtoll(limit.c_str(), nullptr, 10);
    opts.continue_token = Param(q_, "continue");
    return opts;
  }

  ApiOutcome List() {
    auto opts = Options();
    if (!opts.ok()) return Respond(ErrorResponse(opts.error()));
    auto list = state_.store.List(type_, ns_, *opts);
    if (!list.ok()) return Respond(ErrorResponse(list.error()));
    if (WantsTable()) {
      TableOptions topts;
      topts.include = IncludeObject(q_);
      topts.resource_version = std::to_string(list->resource_version);
      topts.continue_token = list->continue_token;
      topts.remaining = list->remaining;
      return Respond(JsonResponse(200, ToTable(type_, list->items, topts)));
    }
    return Respond(JsonResponse(200, ListBody(type_, *list)));
  }

  ApiOutcome Watch() {
    auto opts = Options();
    if (!opts.ok()) return Respond(ErrorResponse(opts.error()));
    WatchOptions wopts;
    wopts.labels = opts->labels;
    wopts.fields = opts->fields;
    if (!name_.empty()) {
      auto pinned = FieldSelector::Parse("metadata.name=" + name_);
      wopts.fields = *pinned;
    }
    std::string rv = Param(q_, "resourceVersion");
    if (!rv.empty()) wopts.resource_version = std::strtoull(rv.c_str(), nullptr, 10);
    if (Param(q_, "sendInitialEvents") == "true") {
      wopts.resource_version.reset();
      wopts.initial_events_bookmark = Param(q_, "allowWatchBookmarks") == "true";
    }
    bool table = WantsTable();
    TableObjects include = IncludeObject(q_);
    ResourceType type = type_;
    auto first = std::make_shared<bool>(true);
    auto encode = [type, table, include, first](const WatchEvent& ev) {
      json::object out;
      out["type"] = ev.type;
      if (table && ev.type != "ERROR" && ev.type != "BOOKMARK") {
        TableOptions opts;
        opts.include = include;
        opts.no_headers = !*first;
        opts.resource_version = StringAt(ev.object, "metadata", "resourceVersion");
        *first = false;
        out["object"] = ToTable(type, {ev.object}, opts);
      } else {
        out["object"] = ev.object;
      }
      return json::serialize(out) + "\n";
    };
    auto watcher = state_.store.Watch(type_, ns_, wopts);
    if (!watcher.ok()) {
      // The real server answers 200 and reports the expiry as the stream's only event.
      WatchEvent ev{"ERROR", StatusToJson(StatusOf(watcher.error())), 0, ""};
      HttpResponse r;
      r.body = encode(ev);
      return Respond(r);
    }
    ApiOutcome o;
    o.kind = ApiOutcome::Kind::kWatch;
    o.watcher = *watcher;
    std::string timeout = Param(q_, "timeoutSeconds");
    int64_t secs = timeout.empty() ? 1800 : std::strtoll(timeout.c_str(), nullptr, 10);
    o.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secs);
    o.encode = encode;
    ObjectStore* store = &state_.store;
    auto w = *watcher;
    o.done = [store, w] { store->Unwatch(w); };
    return o;
  }

  ApiOutcome Create() {
    auto body = ParseBody(req_.body);
    if (!body.ok()) return Respond(ErrorResponse(body.error()));
    auto st = CheckBody(type_, ns_, *body);
    if (!st.ok()) return Respond(ErrorResponse(st.error()));
    if (auto refusal =
            Admit(state_, {"CREATE", type_, ns_, StringAt(*body, "metadata", "name"), id_.user, *body})) {
      return Respond(StatusResponse(*refusal));
    }
    Metadata(*body).erase("resourceVersion");
    auto made = state_.store.Create(type_, ns_, std::move(*body), DryRun());
    if (!made.ok()) return Respond(ErrorResponse(made.error()));
    AfterWrite(*made);
    return Respond(JsonResponse(201, *made));
  }

  ApiOutcome Update() {
    auto body = ParseBody(req_.body);
    if (!body.ok()) return Respond(ErrorResponse(body.error()));
    auto st = CheckBody(type_, ns_, *body);
    if (!st.ok()) return Respond(ErrorResponse(st.error()));
    std::string body_name = StringAt(*body, "metadata", "name");
    if (body_name != name_) {
      return Respond(StatusResponse(BadRequest("the name of the object (" + body_name +
                                               ") does not match the name on the URL (" + name_ + ")")));
    }
    if (auto refusal = Admit(state_, {"UPDATE", type_, ns_, name_, id_.user, *body})) {
      return Respond(StatusResponse(*refusal));
    }
    auto updated = state_.store.Update(type_, ns_, std::move(*body), sub_ == "status", DryRun());
    if (!updated.ok()) return Respond(ErrorResponse(updated.error()));
    AfterWrite(*updated);
    return Respond(JsonResponse(200, *updated));
  }

  ApiOutcome Patch() {
    std::string ct = req_.Header("content-type");
    ct = ct.substr(0, ct.find(';'));
    bool apply = ct == "application/apply-patch+yaml";
    json::value patch;
    if (apply) {
      if (Param(q_, "fieldManager").empty()) {
        ApiStatus s = BadRequest(
            "PatchOptions.meta.k8s.io \"\" is invalid: fieldManager: Required value: is "
            "required for apply patch");
        return Respond(StatusResponse(s));
      }
      auto y = YamlToJson(req_.body);
      if (!y.ok()) return Respond(StatusResponse(BadRequest(y.error().Message())));
      patch = std::move(*y);
      if (!patch.is_object()) return Respond(StatusResponse(BadRequest("apply patch must be an object")));
      auto st = CheckBody(type_, ns_, patch.get_object());
      if (!st.ok()) return Respond(ErrorResponse(st.error()));
      std::string body_name = StringAt(patch.get_object(), "metadata", "name");
      if (!body_name.empty() && body_name != name_) {
        return Respond(StatusResponse(BadRequest("the name of the object (" + body_name +
                                                 ") does not match the name on the URL (" + name_ + ")")));
      }
    } else if (ct == "application/merge-patch+json" || ct == "application/strategic-merge-patch+json" ||
               ct == "application/json-patch+json") {
      boost::system::error_code ec;
      patch = json::parse(req_.body, ec);
      if (ec) return Respond(StatusResponse(BadRequest("error decoding patch: " + ec.message())));
    } else {
      return Respond(StatusResponse(UnsupportedMediaType(ct)));
    }
    auto existing = state_.store.Get(type_, ns_, name_);
    if (!existing.ok() && !apply) return Respond(ErrorResponse(existing.error()));
    AdmissionRequest admission{existing.ok() ? "UPDATE" : "CREATE", type_, ns_, name_, id_.user, {}};
    admission.object = existing.ok() ? *existing : json::object();
    if (!existing.ok() || apply || ct != "application/json-patch+json") {
      json::value preview = admission.object;
      if (ct == "application/json-patch+json") {
        (void)JsonPatch(preview, patch);
      } else if (ct == "application/strategic-merge-patch+json") {
        StrategicMergePatch(preview, patch);
      } else {
        MergePatch(preview, patch);
      }
      if (preview.is_object()) admission.object = preview.get_object();
    }
    if (auto refusal = Admit(state_, admission)) return Respond(StatusResponse(*refusal));
    bool created = false;
    std::string type_ct = ct;
    auto edit = [&patch, type_ct](json::object& object, bool exists) -> util::Status {
      json::value v = std::move(object);
      if (type_ct == "application/json-patch+json") {
        auto st = JsonPatch(v, patch);
        if (!st.ok()) return StatusError(ApiStatus{422, "Invalid", st.error().Message(), "", "", "", {}});
      } else if (type_ct == "application/strategic-merge-patch+json") {
        StrategicMergePatch(v, patch);
      } else {
        MergePatch(v, patch);
      }
      if (!v.is_object()) return StatusError(BadRequest("patch did not produce an object"));
      object = std::move(v.get_object());
      return util::Ok();
    };
    auto result = state_.store.Modify(type_, ns_, name_, edit, apply, sub_ == "status", &created, DryRun());
    if (!result.ok()) return Respond(ErrorResponse(result.error()));
    AfterWrite(*result);
    return Respond(JsonResponse(created ? 201 : 200, *result));
  }

  ApiOutcome Delete() {
    auto existing = state_.store.Get(type_, ns_, name_);
    if (!existing.ok()) return Respond(ErrorResponse(existing.error()));
    if (auto refusal = Admit(state_, {"DELETE", type_, ns_, name_, id_.user, *existing})) {
      return Respond(StatusResponse(*refusal));
    }
    auto deleted = state_.store.Delete(type_, ns_, name_, DryRun());
    if (!deleted.ok()) return Respond(ErrorResponse(deleted.error()));
    return Respond(JsonResponse(200, *deleted));
  }

  ApiOutcome DeleteCollection() {
    auto opts = Options();
    if (!opts.ok()) return Respond(ErrorResponse(opts.error()));
    opts->limit = 0;
    auto list = state_.store.List(type_, ns_, *opts);
    if (!list.ok()) return Respond(ErrorResponse(list.error()));
    ListResult gone;
    for (const auto& item : list->items) {
      auto d = state_.store.Delete(type_, StringAt(item, "metadata", "namespace"),
                                   StringAt(item, "metadata", "name"), DryRun());
      if (d.ok()) gone.items.push_back(*d);
    }
    gone.resource_version = state_.store.CurrentVersion();
    return Respond(JsonResponse(200, ListBody(type_, gone)));
  }

  ApiOutcome Logs() {
    auto pod = state_.store.Get(type_, ns_, name_);
    if (!pod.ok()) return Respond(ErrorResponse(pod.error()));
    std::string container = Param(q_, "container");
    HttpResponse r;
    r.content_type = "text/plain";
    std::lock_guard lock(state_.mu);
    for (const auto& [key, text] : state_.pod_logs) {
      std::string prefix = ns_ + "/" + name_ + "/";
      bool any_container = key == prefix;
      bool same = key == prefix + container || (container.empty() && key.rfind(prefix, 0) == 0);
      if (same || any_container) {
        r.body = text;
        break;
      }
    }
    return Respond(r);
  }

  static json::object ToScale(const json::object& object) {
    json::object md;
    for (const char* f : {"name", "namespace", "uid", "resourceVersion", "creationTimestamp"}) {
      std::string v = StringAt(object, "metadata", f);
      if (!v.empty()) md[f] = v;
    }
    int64_t replicas = 1;
    int64_t current = 0;
    std::string selector;
    if (auto* spec = object.if_contains("spec"); spec != nullptr && spec->is_object()) {
      if (auto* r = spec->get_object().if_contains("replicas"); r != nullptr && r->is_int64())
        replicas = r->get_int64();
      if (auto* sel = spec->get_object().if_contains("selector"); sel != nullptr && sel->is_object()) {
        if (auto* ml = sel->get_object().if_contains("matchLabels"); ml != nullptr && ml->is_object()) {
          for (const auto& [k, v] : ml->get_object()) {
            if (v.is_string())
              selector += (selector.empty() ? "" : ",") + std::string(k) + "=" + std::string(v.get_string());
          }
        }
      }
    }
    if (auto* st = object.if_contains("status"); st != nullptr && st->is_object()) {
      if (auto* r = st->get_object().if_contains("replicas"); r != nullptr && r->is_int64())
        current = r->get_int64();
    }
    return json::object{{"kind", "Scale"},
                        {"apiVersion", "autoscaling/v1"},
                        {"metadata", std::move(md)},
                        {"spec", json::object{{"replicas", replicas}}},
                        {"status", json::object{{"replicas", current}, {"selector", selector}}}};
  }

  // The scale subresource reads and writes .spec.replicas through a Scale object.
  ApiOutcome Scale(const std::string& verb) {
    if (verb == "get") {
      auto obj = state_.store.Get(type_, ns_, name_);
      if (!obj.ok()) return Respond(ErrorResponse(obj.error()));
      return Respond(JsonResponse(200, ToScale(*obj)));
    }
    if (verb != "update" && verb != "patch") {
      return Respond(StatusResponse(MethodNotSupported(type_.group, type_.plural, verb)));
    }
    std::string ct = req_.Header("content-type");
    ct = ct.substr(0, ct.find(';'));
    boost::system::error_code ec;
    json::value body = json::parse(req_.body, ec);
    if (ec) return Respond(StatusResponse(BadRequest("error decoding scale: " + ec.message())));
    auto edit = [&](json::object& object, bool) -> util::Status {
      json::value scale = ToScale(object);
      if (verb == "update") {
        scale = body;
      } else if (ct == "application/json-patch+json") {
        auto st = JsonPatch(scale, body);
        if (!st.ok()) return StatusError(ApiStatus{422, "Invalid", st.error().Message(), "", "", "", {}});
      } else {
        MergePatch(scale, body);
      }
      const json::value* replicas = nullptr;
      if (scale.is_object()) {
        if (auto* spec = scale.get_object().if_contains("spec"); spec != nullptr && spec->is_object()) {
          replicas = spec->get_object().if_contains("replicas");
        }
      }
      if (replicas == nullptr || !replicas->is_int64()) {
        return StatusError(BadRequest("scale must set spec.replicas"));
      }
      auto& spec = object["spec"];
      if (!spec.is_object()) spec = json::object();
      spec.get_object()["replicas"] = replicas->get_int64();
      std::string rv = StringAt(scale.get_object(), "metadata", "resourceVersion");
      if (!rv.empty()) Metadata(object)["resourceVersion"] = rv;
      return util::Ok();
    };
    auto result = state_.store.Modify(type_, ns_, name_, edit, false, false, nullptr, DryRun());
    if (!result.ok()) return Respond(ErrorResponse(result.error()));
    return Respond(JsonResponse(200, ToScale(*result)));
  }

  ApiOutcome Exec() {
    std::string upgrade = req_.Header("upgrade");
    for (auto& c : upgrade) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (upgrade != "websocket") {
      return Respond(StatusResponse(BadRequest("Upgrade request required")));
    }
    auto pod = state_.store.Get(type_, ns_, name_);
    if (!pod.ok()) return Respond(ErrorResponse(pod.error()));
    ExecRequest er;
    er.ns = ns_;
    er.pod = name_;
    er.container = Param(q_, "container");
    auto range = q_.equal_range("command");
    for (auto it = range.first; it != range.second; ++it) er.command.push_back(it->second);
    er.tty = Param(q_, "tty") == "true" || Param(q_, "tty") == "1";
    er.has_stdin = Param(q_, "stdin") == "true" || Param(q_, "stdin") == "1";
    if (er.command.empty()) return Respond(StatusResponse(BadRequest("you must specify at least 1 command")));
    std::vector<std::string> containers;
    if (auto* spec = pod->if_contains("spec"); spec != nullptr && spec->is_object()) {
      if (auto* cs = spec->get_object().if_contains("containers"); cs != nullptr && cs->is_array()) {
        for (const auto& c : cs->get_array()) {
          const json::value* n = c.is_object() ? c.get_object().if_contains("name") : nullptr;
          if (n != nullptr && n->is_string()) containers.emplace_back(n->get_string());
        }
      }
    }
    if (er.container.empty() && !containers.empty()) er.container = containers.front();
    if (!er.container.empty() && !containers.empty() &&
        std::find(containers.begin(), containers.end(), er.container) == containers.end()) {
      return Respond(
          StatusResponse(BadRequest("container " + er.container + " is not valid for pod " + name_)));
    }
    // The client lists the protocols it speaks; we take the newest we know.
    std::string offered = "," + req_.Header("sec-websocket-protocol") + ",";
    offered.erase(std::remove(offered.begin(), offered.end(), ' '), offered.end());
    std::string chosen;
    for (const char* p : {"v5.channel.k8s.io", "v4.channel.k8s.io"}) {
      if (offered.find(std::string(",") + p + ",") != std::string::npos) {
        chosen = p;
        break;
      }
    }
    if (chosen.empty()) {
      return Respond(StatusResponse(BadRequest("no supported stream protocol was offered: \"" +
                                               req_.Header("sec-websocket-protocol") + "\"")));
    }
    ApiOutcome o;
    o.kind = ApiOutcome::Kind::kExec;
    o.exec = std::move(er);
    o.protocol = chosen;
    std::tie(o.handler, o.read_stdin) = FindExecHandler(state_, o.exec);
    return o;
  }

  ServerState& state_;
  const HttpRequest& req_;
  const Identity& id_;
  const Query& q_;
  ResourceType type_;
  std::string ns_;
  std::string name_;
  std::string sub_;
};

std::optional<Fault> MatchFault(ServerState& state, const std::string& method, const std::string& path) {
  std::lock_guard lock(state.mu);
  for (auto& f : state.faults) {
    if (f.times == 0) continue;
    if (!f.method.empty() && f.method != method) continue;
    if (path.compare(0, f.path_prefix.size(), f.path_prefix) != 0) continue;
    if (f.times > 0) --f.times;
    return f;
  }
  return std::nullopt;
}

std::string ReasonFor(int code) {
  switch (code) {
    case 400:
      return "BadRequest";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "NotFound";
    case 409:
      return "Conflict";
    case 410:
      return "Expired";
    case 422:
      return "Invalid";
    case 429:
      return "TooManyRequests";
    case 503:
      return "ServiceUnavailable";
    case 504:
      return "Timeout";
    default:
      return "InternalError";
  }
}

ApiOutcome Discovery(ServerState& state, const HttpRequest& req, const std::vector<std::string>& parts) {
  bool aggregated = Accepts(req.Header("accept"), "apidiscovery.k8s.io", "v2", "APIGroupDiscoveryList");
  auto aggregated_response = [](json::object body) {
    HttpResponse r = JsonResponse(200, body);
    r.content_type = "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList";
    return Respond(r);
  };
  if (parts.size() == 1 && parts[0] == "api") {
    if (aggregated) return aggregated_response(state.catalog.AggregatedDiscovery(true));
    return Respond(JsonResponse(200, state.catalog.ApiVersions(state.server_address)));
  }
  if (parts.size() == 1 && parts[0] == "apis") {
    if (aggregated) return aggregated_response(state.catalog.AggregatedDiscovery(false));
    return Respond(JsonResponse(200, state.catalog.GroupList()));
  }
  if (parts.size() == 2 && parts[0] == "api") {
    if (auto list = state.catalog.ResourceList("", parts[1])) return Respond(JsonResponse(200, *list));
  }
  if (parts.size() == 2 && parts[0] == "apis") {
    if (auto g = state.catalog.Group(parts[1])) return Respond(JsonResponse(200, *g));
  }
  if (parts.size() == 3 && parts[0] == "apis") {
    if (auto list = state.catalog.ResourceList(parts[1], parts[2])) return Respond(JsonResponse(200, *list));
  }
  return Respond(StatusResponse(PathNotFound()));
}

ApiOutcome Route(ServerState& state, const HttpRequest& req, const std::string& path, const Query& q,
                 const Identity& id) {
  auto parts = Split(path);
  if (parts.empty()) {
    json::array paths;
    for (const char* p : {"/api", "/api/v1", "/apis", "/healthz", "/livez", "/openapi/v2", "/openapi/v3",
                          "/readyz", "/version"}) {
      paths.push_back(json::string(p));
    }
    return Respond(JsonResponse(200, json::object{{"paths", paths}}));
  }
  if (parts[0] == "openapi") {
    if (parts.size() == 2 && parts[1] == "v2") {
      // An empty protobuf document is a valid, empty OpenAPI v2 schema: clients
      // then find no model to validate against and leave checks to the server.
      HttpResponse r;
      if (req.Header("accept").find("protobuf") != std::string::npos) {
        r.content_type = "application/com.github.proto-openapi.spec.v2.v1.0+protobuf";
      } else {
        r.body = R"({"swagger":"2.0","info":{"title":"Kubernetes","version":")" + state.options.git_version +
                 R"("},"paths":{},"definitions":{}})";
      }
      return Respond(r);
    }
    if (parts.size() == 2 && parts[1] == "v3")
      return Respond(JsonResponse(200, state.catalog.OpenApiV3Index()));
    if (parts.size() >= 3 && parts[1] == "v3") {
      std::string rest;
      for (size_t i = 2; i < parts.size(); ++i) rest += (i > 2 ? "/" : "") + parts[i];
      if (auto doc = state.catalog.OpenApiV3Document(rest)) return Respond(JsonResponse(200, *doc));
    }
    return Respond(StatusResponse(PathNotFound()));
  }
  if (parts[0] == "api" && parts.size() >= 2) {
    if (parts.size() == 2) return Discovery(state, req, parts);
    if (parts[1] != "v1") return Respond(StatusResponse(PathNotFound()));
    ResourceRequest rr(state, req, id, q);
    return rr.Handle("", parts[1], std::vector<std::string>(parts.begin() + 2, parts.end()));
  }
  if (parts[0] == "apis" && parts.size() >= 2) {
    if (parts.size() <= 3) return Discovery(state, req, parts);
    ResourceRequest rr(state, req, id, q);
    return rr.Handle(parts[1], parts[2], std::vector<std::string>(parts.begin() + 3, parts.end()));
  }
  if (parts.size() == 1 && (parts[0] == "api" || parts[0] == "apis")) return Discovery(state, req, parts);
  return Respond(StatusResponse(PathNotFound()));
}

}  // namespace

ApiOutcome HandleRequest(ServerState& state, const HttpRequest& req) {
  std::string_view target = req.target;
  size_t qpos = target.find('?');
  std::string path(target.substr(0, qpos));
  Query q = ParseQuery(qpos == std::string_view::npos ? "" : target.substr(qpos + 1));
  Identity id = Authenticate(state, req);

  ApiOutcome out;
  bool faulted = false;
  if (auto fault = MatchFault(state, req.method, path)) {
    if (fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
    if (fault->drop_connection) {
      out.kind = ApiOutcome::Kind::kDrop;
      faulted = true;
    } else if (fault->status != 0) {
      out = Respond(
          StatusResponse(ApiStatus{fault->status, ReasonFor(fault->status), fault->message, "", "", "", {}}));
      faulted = true;
    }
  }
  if (!faulted) {
    std::optional<std::pair<std::string, std::string>> file;
    {
      std::lock_guard lock(state.mu);
      if (auto it = state.files.find(path); it != state.files.end() && req.method == "GET") file = it->second;
    }
    if (file) {
      out.response.content_type = file->first;
      out.response.body = file->second;
    } else if (path == "/healthz" || path == "/livez" || path == "/readyz") {
      out.response.content_type = "text/plain; charset=utf-8";
      out.response.body = "ok";
    } else if (path == "/version") {
      std::string gv = state.options.git_version;
      std::string minor = gv.substr(gv.find('.') + 1);
      minor = minor.substr(0, minor.find('.'));
      out = Respond(JsonResponse(200, json::object{{"major", "1"},
                                                   {"minor", minor},
                                                   {"gitVersion", gv},
                                                   {"gitCommit", "0000000000000000000000000000000000000000"},
                                                   {"gitTreeState", "clean"},
                                                   {"buildDate", "2024-12-11T00:00:00Z"},
                                                   {"goVersion", "go1.23.3"},
                                                   {"compiler", "gc"},
                                                   {"platform", "linux/amd64"}}));
    } else if (!id.authenticated) {
      out = Respond(StatusResponse(Unauthorized()));
    } else {
      out = Route(state, req, path, q, id);
    }
  }
  RecordedRequest rec{req.method,
                      req.target,
                      id.user,
                      req.Header("content-type"),
                      req.Header("accept"),
                      out.kind == ApiOutcome::Kind::kRespond ? out.response.status
                      : out.kind == ApiOutcome::Kind::kDrop  ? 0
                      : out.kind == ApiOutcome::Kind::kExec  ? 101
                                                             : 200};
  std::lock_guard lock(state.mu);
  state.requests.push_back(std::move(rec));
  return out;
}

}  // namespace tarvex::kubeserver
