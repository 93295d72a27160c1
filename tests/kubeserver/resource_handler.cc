#include "kubeserver/resource_handler.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "kubeserver/crd.h"
#include "kubeserver/merge.h"
#include "kubeserver/protobuf_body.h"
#include "kubeserver/server_state.h"
#include "kubeserver/subresources.h"
#include "kubeserver/table.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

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

TableObjects IncludeObject(const Query& q) {
  std::string v = Param(q, "includeObject");
  if (v == "None") return TableObjects::kNone;
  if (v == "Object") return TableObjects::kObject;
  return TableObjects::kMetadata;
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
    ResourceCall call{state_, req_, id_, q_, type_, ns_, name_, sub_, verb};
    if (sub_ == "exec") return PodExec(call);
    if (sub_ == "log") return PodLogs(call);
    if (sub_ == "scale") return ScaleSubresource(call);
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
    if (!WantsTable() && opts->limit <= 0 && opts->continue_token.empty())
      return Respond(StreamedListResponse(state_.store, type_, ns_, *opts));
    if (!WantsTable()) {
      auto encoded = state_.store.ListEncoded(type_, ns_, *opts);
      if (!encoded.ok()) return Respond(ErrorResponse(encoded.error()));
      return Respond(EncodedListResponse(type_, std::move(*encoded)));
    }
    TableOptions topts;
    topts.include = IncludeObject(q_);
    json::array rows;
    auto page = state_.store.ListEach(
        type_, ns_, *opts, [&](const json::object& o) { rows.push_back(TableRow(type_, o, topts.include)); });
    if (!page.ok()) return Respond(ErrorResponse(page.error()));
    topts.resource_version = std::to_string(page->resource_version);
    topts.continue_token = page->continue_token;
    topts.remaining = page->remaining;
    return Respond(JsonResponse(200, TableOfRows(type_, std::move(rows), topts)));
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
    auto body = Body();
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
    auto body = Body();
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
        ApiStatus s = Invalid("meta.k8s.io", "PatchOptions", "", "fieldManager",
                              "Required value: is required for apply patch");
        s.causes[0].reason = "FieldValueRequired";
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
      return Respond(StatusResponse(UnsupportedMediaType()));
    }
    auto existing = state_.store.Get(type_, ns_, name_);
    if (!existing.ok() && !apply) return Respond(ErrorResponse(existing.error()));
    AdmissionRequest admission{existing.ok() ? "UPDATE" : "CREATE", type_, ns_, name_, id_.user, {}};
    // Admission sees the object as the patch would leave it.
    json::value preview = existing.ok() ? *existing : json::object();
    if (ct == "application/json-patch+json") {
      (void)JsonPatch(preview, patch);
    } else if (ct == "application/strategic-merge-patch+json") {
      StrategicMergePatch(preview, patch);
    } else {
      MergePatch(preview, patch);
    }
    if (preview.is_object()) admission.object = preview.get_object();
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

  // A create or update body: JSON or YAML, or protobuf as kubectl sends
  // its own objects of built-in kinds.
  util::Result<json::object> Body() const {
    if (IsProtobufBody(req_.Header("content-type"))) return DecodeProtobufBody(req_.body);
    return ParseBody(req_.body);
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
    return Respond(JsonResponse(200, ListBody(type_, std::move(gone))));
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

}  // namespace

ApiOutcome HandleResource(ServerState& state, const HttpRequest& req, const Identity& id, const Query& q,
                          const std::string& group, const std::string& version,
                          std::vector<std::string> rest) {
  ResourceRequest rr(state, req, id, q);
  return rr.Handle(group, version, std::move(rest));
}

}  // namespace tarvex::kubeserver
