#include "kubeserver/api_handler.h"

#include <openssl/crypto.h>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <thread>

#include "kubeserver/request_util.h"
#include "kubeserver/resource_handler.h"
#include "kubeserver/server_state.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

std::string HttpRequest::Header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? "" : it->second;
}

namespace {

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
    return HandleResource(state, req, id, q, "", parts[1],
                          std::vector<std::string>(parts.begin() + 2, parts.end()));
  }
  if (parts[0] == "apis" && parts.size() >= 2) {
    if (parts.size() <= 3) return Discovery(state, req, parts);
    return HandleResource(state, req, id, q, parts[1], parts[2],
                          std::vector<std::string>(parts.begin() + 3, parts.end()));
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
  RecordedRequest rec;
  rec.method = req.method;
  rec.target = req.target;
  rec.user = id.user;
  rec.content_type = req.Header("content-type");
  rec.accept = req.Header("accept");
  rec.body = req.body;
  switch (out.kind) {
    case ApiOutcome::Kind::kRespond:
      rec.status = out.response.status;
      break;
    case ApiOutcome::Kind::kDrop:
      rec.status = 0;
      break;
    case ApiOutcome::Kind::kExec:
      rec.status = 101;
      break;
    case ApiOutcome::Kind::kWatch:
      rec.status = 200;
      break;
  }
  std::lock_guard lock(state.mu);
  state.requests.push_back(std::move(rec));
  return out;
}

}  // namespace tarvex::kubeserver
