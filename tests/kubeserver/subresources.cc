#include "kubeserver/subresources.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <cctype>
#include <tuple>

#include "kubeserver/merge.h"
#include "kubeserver/server_state.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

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

json::object ToScale(const json::object& object) {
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

}  // namespace

ApiOutcome PodLogs(const ResourceCall& c) {
  auto pod = c.state.store.Get(c.type, c.ns, c.name);
  if (!pod.ok()) return Respond(ErrorResponse(pod.error()));
  std::string container = Param(c.q, "container");
  HttpResponse r;
  r.content_type = "text/plain";
  std::lock_guard lock(c.state.mu);
  for (const auto& [key, text] : c.state.pod_logs) {
    std::string prefix = c.ns + "/" + c.name + "/";
    bool any_container = key == prefix;
    bool same = key == prefix + container || (container.empty() && key.rfind(prefix, 0) == 0);
    if (same || any_container) {
      r.body = text;
      break;
    }
  }
  return Respond(r);
}

// The scale subresource reads and writes .spec.replicas through a Scale object.
ApiOutcome ScaleSubresource(const ResourceCall& c) {
  const std::string& verb = c.verb;
  if (verb == "get") {
    auto obj = c.state.store.Get(c.type, c.ns, c.name);
    if (!obj.ok()) return Respond(ErrorResponse(obj.error()));
    return Respond(JsonResponse(200, ToScale(*obj)));
  }
  if (verb != "update" && verb != "patch") {
    return Respond(StatusResponse(MethodNotSupported(c.type.group, c.type.plural, verb)));
  }
  std::string ct = c.req.Header("content-type");
  ct = ct.substr(0, ct.find(';'));
  boost::system::error_code ec;
  json::value body = json::parse(c.req.body, ec);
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
  auto result = c.state.store.Modify(c.type, c.ns, c.name, edit, false, false, nullptr, c.DryRun());
  if (!result.ok()) return Respond(ErrorResponse(result.error()));
  return Respond(JsonResponse(200, ToScale(*result)));
}

ApiOutcome PodExec(const ResourceCall& c) {
  std::string upgrade = c.req.Header("upgrade");
  for (auto& c : upgrade) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (upgrade != "websocket") {
    return Respond(StatusResponse(BadRequest("Upgrade request required")));
  }
  auto pod = c.state.store.Get(c.type, c.ns, c.name);
  if (!pod.ok()) return Respond(ErrorResponse(pod.error()));
  ExecRequest er;
  er.ns = c.ns;
  er.pod = c.name;
  er.container = Param(c.q, "container");
  auto range = c.q.equal_range("command");
  for (auto it = range.first; it != range.second; ++it) er.command.push_back(it->second);
  er.tty = Param(c.q, "tty") == "true" || Param(c.q, "tty") == "1";
  er.has_stdin = Param(c.q, "stdin") == "true" || Param(c.q, "stdin") == "1";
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
        StatusResponse(BadRequest("container " + er.container + " is not valid for pod " + c.name)));
  }
  // The client lists the protocols it speaks; we take the newest we know.
  std::string offered = "," + c.req.Header("sec-websocket-protocol") + ",";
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
                                             c.req.Header("sec-websocket-protocol") + "\"")));
  }
  ApiOutcome o;
  o.kind = ApiOutcome::Kind::kExec;
  o.exec = std::move(er);
  o.protocol = chosen;
  std::tie(o.handler, o.read_stdin) = FindExecHandler(c.state, o.exec);
  return o;
}

}  // namespace tarvex::kubeserver
