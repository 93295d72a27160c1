#include "kubeserver/resource_catalog.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <cctype>
#include <set>

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

ResourceType Builtin(std::string group, std::string kind, std::string plural, bool namespaced,
                     std::vector<std::string> short_names, std::vector<std::string> categories,
                     std::vector<std::string> subresources) {
  ResourceType t;
  t.group = std::move(group);
  t.version = "v1";
  t.kind = std::move(kind);
  t.plural = std::move(plural);
  t.namespaced = namespaced;
  t.short_names = std::move(short_names);
  t.categories = std::move(categories);
  t.subresources = std::move(subresources);
  return t;
}

json::array Strings(const std::vector<std::string>& v) {
  json::array a;
  for (const auto& s : v) a.push_back(json::string(s));
  return a;
}

json::array Verbs(const ResourceType&) {
  return Strings({"create", "delete", "deletecollection", "get", "list", "patch", "update", "watch"});
}

std::string SingularOf(const ResourceType& t) { return t.singular.empty() ? Lower(t.kind) : t.singular; }

// Kind, group and verbs of a subresource as the real server reports them.
struct SubInfo {
  std::string group;
  std::string version;
  std::string kind;
  std::vector<std::string> verbs;
};

SubInfo SubresourceInfo(const ResourceType& t, const std::string& sub) {
  if (sub == "exec" || sub == "attach" || sub == "portforward") {
    return {"",
            "v1",
            sub == "exec"     ? "PodExecOptions"
            : sub == "attach" ? "PodAttachOptions"
                              : "PodPortForwardOptions",
            {"create", "get"}};
  }
  if (sub == "log") return {"", "v1", "Pod", {"get"}};
  if (sub == "scale") return {"autoscaling", "v1", "Scale", {"get", "patch", "update"}};
  return {t.group, t.version, t.kind, {"get", "patch", "update"}};
}

}  // namespace

ResourceCatalog::ResourceCatalog() {
  types_ = {
      Builtin("", "Namespace", "namespaces", false, {"ns"}, {}, {"finalize", "status"}),
      Builtin("", "Node", "nodes", false, {"no"}, {}, {"status"}),
      Builtin("", "Pod", "pods", true, {"po"}, {"all"}, {"exec", "log", "status"}),
      Builtin("", "Secret", "secrets", true, {}, {}, {}),
      Builtin("", "ConfigMap", "configmaps", true, {"cm"}, {}, {}),
      Builtin("", "Service", "services", true, {"svc"}, {"all"}, {"status"}),
      Builtin("", "ServiceAccount", "serviceaccounts", true, {"sa"}, {}, {}),
      Builtin("apps", "Deployment", "deployments", true, {"deploy"}, {"all"}, {"scale", "status"}),
      Builtin("rbac.authorization.k8s.io", "ClusterRole", "clusterroles", false, {}, {}, {}),
      Builtin("rbac.authorization.k8s.io", "ClusterRoleBinding", "clusterrolebindings", false, {}, {}, {}),
      Builtin("rbac.authorization.k8s.io", "Role", "roles", true, {}, {}, {}),
      Builtin("rbac.authorization.k8s.io", "RoleBinding", "rolebindings", true, {}, {}, {}),
      Builtin("", "Event", "events", true, {"ev"}, {}, {}),
      Builtin("", "Endpoints", "endpoints", true, {"ep"}, {}, {}),
      Builtin("", "PersistentVolumeClaim", "persistentvolumeclaims", true, {"pvc"}, {}, {"status"}),
      Builtin("", "PersistentVolume", "persistentvolumes", false, {"pv"}, {}, {"status"}),
      Builtin("apps", "ReplicaSet", "replicasets", true, {"rs"}, {"all"}, {"scale", "status"}),
      Builtin("apps", "StatefulSet", "statefulsets", true, {"sts"}, {"all"}, {"scale", "status"}),
      Builtin("apps", "DaemonSet", "daemonsets", true, {"ds"}, {"all"}, {"status"}),
      Builtin("batch", "Job", "jobs", true, {}, {"all"}, {"status"}),
      Builtin("batch", "CronJob", "cronjobs", true, {"cj"}, {"all"}, {"status"}),
      Builtin("networking.k8s.io", "Ingress", "ingresses", true, {"ing"}, {}, {"status"}),
      Builtin("storage.k8s.io", "StorageClass", "storageclasses", false, {"sc"}, {}, {}),
      Builtin("apiextensions.k8s.io", "CustomResourceDefinition", "customresourcedefinitions", false,
              {"crd", "crds"}, {}, {"status"}),
  };
}

void ResourceCatalog::Add(ResourceType type) {
  std::lock_guard lock(mu_);
  for (auto& t : types_) {
    if (t.group == type.group && t.version == type.version && t.plural == type.plural) {
      t = std::move(type);
      return;
    }
  }
  types_.push_back(std::move(type));
}

std::optional<ResourceType> ResourceCatalog::Find(const std::string& group, const std::string& version,
                                                  const std::string& plural) const {
  std::lock_guard lock(mu_);
  for (const auto& t : types_) {
    if (t.group == group && t.version == version && t.plural == plural) return t;
  }
  return std::nullopt;
}

std::optional<ResourceType> ResourceCatalog::FindKind(const std::string& api_version,
                                                      const std::string& kind) const {
  std::lock_guard lock(mu_);
  for (const auto& t : types_) {
    if (t.GroupVersion() == api_version && t.kind == kind) return t;
  }
  return std::nullopt;
}

std::vector<ResourceType> ResourceCatalog::All() const {
  std::lock_guard lock(mu_);
  return types_;
}

std::vector<std::string> ResourceCatalog::Groups() const {
  std::vector<std::string> groups;
  for (const auto& t : All()) {
    if (!t.group.empty() && std::find(groups.begin(), groups.end(), t.group) == groups.end()) {
      groups.push_back(t.group);
    }
  }
  return groups;
}

std::vector<std::string> ResourceCatalog::Versions(const std::string& group) const {
  std::vector<std::string> versions;
  for (const auto& t : All()) {
    if (t.group == group && std::find(versions.begin(), versions.end(), t.version) == versions.end()) {
      versions.push_back(t.version);
    }
  }
  return versions;
}

json::object ResourceCatalog::ApiVersions(const std::string& server_address) const {
  json::object o;
  o["kind"] = "APIVersions";
  o["versions"] = Strings({"v1"});
  json::object cidr;
  cidr["clientCIDR"] = "0.0.0.0/0";
  cidr["serverAddress"] = server_address;
  o["serverAddressByClientCIDRs"] = json::array{cidr};
  return o;
}

std::optional<json::object> ResourceCatalog::ResourceList(const std::string& group,
                                                          const std::string& version) const {
  json::array resources;
  for (const auto& t : All()) {
    if (t.group != group || t.version != version) continue;
    json::object r;
    r["name"] = t.plural;
    r["singularName"] = SingularOf(t);
    r["namespaced"] = t.namespaced;
    r["kind"] = t.kind;
    r["verbs"] = Verbs(t);
    if (!t.short_names.empty()) r["shortNames"] = Strings(t.short_names);
    if (!t.categories.empty()) r["categories"] = Strings(t.categories);
    resources.push_back(std::move(r));
    for (const auto& sub : t.subresources) {
      SubInfo info = SubresourceInfo(t, sub);
      json::object s;
      s["name"] = t.plural + "/" + sub;
      s["singularName"] = "";
      s["namespaced"] = t.namespaced;
      if (info.group != t.group) s["group"] = info.group;
      if (info.version != t.version) s["version"] = info.version;
      s["kind"] = info.kind;
      s["verbs"] = Strings(info.verbs);
      resources.push_back(std::move(s));
    }
  }
  if (resources.empty()) return std::nullopt;
  json::object o;
  o["kind"] = "APIResourceList";
  if (!group.empty()) o["apiVersion"] = "v1";
  o["groupVersion"] = group.empty() ? version : group + "/" + version;
  o["resources"] = std::move(resources);
  return o;
}

std::optional<json::object> ResourceCatalog::Group(const std::string& group) const {
  auto versions = Versions(group);
  if (group.empty() || versions.empty()) return std::nullopt;
  json::object g;
  g["kind"] = "APIGroup";
  g["apiVersion"] = "v1";
  g["name"] = group;
  json::array vs;
  for (const auto& v : versions) {
    json::object gv;
    gv["groupVersion"] = group + "/" + v;
    gv["version"] = v;
    vs.push_back(std::move(gv));
  }
  g["preferredVersion"] = vs.front();
  g["versions"] = std::move(vs);
  return g;
}

json::object ResourceCatalog::GroupList() const {
  json::array groups;
  for (const auto& name : Groups()) {
    json::object g = *Group(name);
    g.erase("kind");
    g.erase("apiVersion");
    groups.push_back(std::move(g));
  }
  json::object o;
  o["kind"] = "APIGroupList";
  o["apiVersion"] = "v1";
  o["groups"] = std::move(groups);
  return o;
}

json::object ResourceCatalog::AggregatedDiscovery(bool core) const {
  std::vector<std::string> groups = core ? std::vector<std::string>{""} : Groups();
  auto all = All();
  json::array items;
  for (const auto& group : groups) {
    json::array versions;
    for (const auto& version : Versions(group)) {
      std::vector<ResourceType> types;
      for (const auto& t : all) {
        if (t.group == group && t.version == version) types.push_back(t);
      }
      std::sort(types.begin(), types.end(), [](auto& a, auto& b) { return a.plural < b.plural; });
      json::array resources;
      for (const auto& t : types) {
        json::object r;
        r["resource"] = t.plural;
        r["responseKind"] = json::object{{"group", t.group}, {"version", t.version}, {"kind", t.kind}};
        r["scope"] = t.namespaced ? "Namespaced" : "Cluster";
        r["singularResource"] = SingularOf(t);
        r["verbs"] = Verbs(t);
        if (!t.short_names.empty()) r["shortNames"] = Strings(t.short_names);
        if (!t.categories.empty()) r["categories"] = Strings(t.categories);
        if (!t.subresources.empty()) {
          json::array subs;
          for (const auto& sub : t.subresources) {
            SubInfo info = SubresourceInfo(t, sub);
            json::object s;
            s["subresource"] = sub;
            s["responseKind"] =
                json::object{{"group", info.group}, {"version", info.version}, {"kind", info.kind}};
            s["verbs"] = Strings(info.verbs);
            subs.push_back(std::move(s));
          }
          r["subresources"] = std::move(subs);
        }
        resources.push_back(std::move(r));
      }
      json::object v;
      v["version"] = version;
      v["resources"] = std::move(resources);
      v["freshness"] = "Current";
      versions.push_back(std::move(v));
    }
    json::object item;
    json::object meta;
    if (!group.empty()) meta["name"] = group;
    meta["creationTimestamp"] = nullptr;
    item["metadata"] = std::move(meta);
    item["versions"] = std::move(versions);
    items.push_back(std::move(item));
  }
  json::object o;
  o["kind"] = "APIGroupDiscoveryList";
  o["apiVersion"] = "apidiscovery.k8s.io/v2";
  o["metadata"] = json::object();
  o["items"] = std::move(items);
  return o;
}

json::object ResourceCatalog::OpenApiV3Index() const {
  std::set<std::string> gvs;
  for (const auto& t : All()) gvs.insert(t.group.empty() ? "api/" + t.version : "apis/" + t.GroupVersion());
  json::object paths;
  for (const auto& gv : gvs) {
    paths[gv] = json::object{{"serverRelativeURL", "/openapi/v3/" + gv + "?hash=0"}};
  }
  return json::object{{"paths", std::move(paths)}};
}

std::optional<json::object> ResourceCatalog::OpenApiV3Document(const std::string& path) const {
  json::object paths;
  for (const auto& t : All()) {
    std::string gv = t.group.empty() ? "api/" + t.version : "apis/" + t.GroupVersion();
    if (gv != path) continue;
    std::string base = "/" + gv + (t.namespaced ? "/namespaces/{namespace}/" : "/") + t.plural + "/{name}";
    json::object gvk{{"group", t.group}, {"version", t.version}, {"kind", t.kind}};
    // Clients look for fieldValidation among the PATCH operation's own
    // parameters to learn that the server checks fields itself.
    json::array params;
    for (const char* p : {"dryRun", "fieldManager", "fieldValidation", "force"}) {
      params.push_back(
          json::object{{"name", p}, {"in", "query"}, {"schema", json::object{{"type", "string"}}}});
    }
    json::object op{{"operationId", "patch" + t.kind},
                    {"parameters", std::move(params)},
                    {"x-kubernetes-action", "patch"},
                    {"x-kubernetes-group-version-kind", gvk}};
    paths[base] = json::object{{"patch", std::move(op)}};
  }
  if (paths.empty()) return std::nullopt;
  return json::object{{"openapi", "3.0.0"},
                      {"info", json::object{{"title", "Kubernetes"}, {"version", "v1.32.0"}}},
                      {"paths", std::move(paths)}};
}

}  // namespace tarvex::kubeserver
