#include "kubeserver/gatekeeper.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kubeserver/hooks.h"
#include "kubeserver/kube_server.h"

namespace tarvex::kubeserver {
namespace json = boost::json;

namespace {

constexpr const char* kConstraintGroup = "constraints.gatekeeper.sh";

ResourceType TemplateKind(const char* version) {
  ResourceType t;
  t.group = "templates.gatekeeper.sh";
  t.version = version;
  t.kind = "ConstraintTemplate";
  t.plural = "constrainttemplates";
  t.singular = "constrainttemplate";
  t.namespaced = false;
  t.subresources = {"status"};
  return t;
}

// The constraint kinds made from templates so far.
struct Constraints {
  std::mutex mu;
  std::vector<ResourceType> kinds;
};

const json::value* At(const json::object& o, std::initializer_list<const char*> path) {
  const json::value* v = nullptr;
  const json::object* at = &o;
  for (const char* key : path) {
    if (at == nullptr) return nullptr;
    v = at->if_contains(key);
    if (v == nullptr) return nullptr;
    at = v->if_object();
  }
  return v;
}

std::vector<std::string> Texts(const json::value* v) {
  std::vector<std::string> out;
  if (v == nullptr || !v->is_array()) return out;
  for (const auto& item : v->get_array())
    if (item.is_string()) out.emplace_back(item.get_string());
  return out;
}

// The reason a constraint denies object, or empty.
std::string Violation(const json::object& constraint, const AdmissionRequest& request) {
  std::string ns =
      request.type.group.empty() && request.type.plural == "namespaces" ? request.name : request.ns;
  if (const json::value* match = At(constraint, {"spec", "match", "namespaces"})) {
    auto names = Texts(match);
    if (std::find(names.begin(), names.end(), ns) == names.end()) return "";
  }
  const json::value* labels = At(request.object, {"metadata", "labels"});
  std::vector<std::string> missing;
  for (const auto& want : Texts(At(constraint, {"spec", "parameters", "labels"}))) {
    if (labels == nullptr || !labels->is_object() || !labels->get_object().contains(want))
      missing.push_back(want);
  }
  if (missing.empty()) return "";
  std::string set;
  for (const auto& m : missing) set += (set.empty() ? "\"" : ", \"") + m + "\"";
  return "[" + StringAt(constraint, "metadata", "name") + "] you must provide labels: {" + set + "}";
}

}  // namespace

void PlayGatekeeper(KubeServer& server) {
  server.RegisterResource(TemplateKind("v1beta1"));
  server.RegisterResource(TemplateKind("v1"));
  auto constraints = std::make_shared<Constraints>();
  server.SetAdmission([&server, constraints](const AdmissionRequest& request) -> std::optional<ApiStatus> {
    if (request.operation == "DELETE") return std::nullopt;
    if (request.type.group == "templates.gatekeeper.sh") {
      const json::value* kind = At(request.object, {"spec", "crd", "spec", "names", "kind"});
      if (kind == nullptr || !kind->is_string() || kind->get_string().empty()) return std::nullopt;
      ResourceType t;
      t.group = kConstraintGroup;
      t.version = "v1beta1";
      t.kind = std::string(kind->get_string());
      t.plural = t.kind;
      std::transform(t.plural.begin(), t.plural.end(), t.plural.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      t.namespaced = false;
      t.categories = {"constraint", "constraints"};
      std::lock_guard lock(constraints->mu);
      if (std::none_of(constraints->kinds.begin(), constraints->kinds.end(),
                       [&](const ResourceType& k) { return k.kind == t.kind; })) {
        constraints->kinds.push_back(t);
        server.RegisterResource(t);
      }
      return std::nullopt;
    }
    if (request.operation != "CREATE" || request.type.group == kConstraintGroup) return std::nullopt;
    std::vector<ResourceType> kinds;
    {
      std::lock_guard lock(constraints->mu);
      kinds = constraints->kinds;
    }
    for (const auto& kind : kinds) {
      auto list = server.ListObjects(kind.GroupVersion(), kind.kind);
      if (!list.ok()) continue;
      for (const auto& constraint : *list) {
        std::string why = Violation(constraint, request);
        if (why.empty()) continue;
        ApiStatus denied;
        denied.code = 403;
        denied.reason = "Forbidden";
        denied.message = "admission webhook \"validation.gatekeeper.sh\" denied the request: " + why;
        return denied;
      }
    }
    return std::nullopt;
  });
}

}  // namespace tarvex::kubeserver
