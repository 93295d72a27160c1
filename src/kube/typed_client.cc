#include "kube/typed_client.h"

namespace tarvex::kube {
namespace {
GroupVersionResource Core(const char* resource) { return {"", "v1", resource}; }
GroupVersionResource Apps(const char* resource) { return {"apps", "v1", resource}; }
GroupVersionResource RBAC(const char* resource) { return {"rbac.authorization.k8s.io", "v1", resource}; }
}  // namespace

ResourceClient TypedClient::Nodes() const { return ResourceClient(transport_, Core("nodes")); }
ResourceClient TypedClient::Namespaces() const { return ResourceClient(transport_, Core("namespaces")); }
ResourceClient TypedClient::Pods(const std::string& ns) const {
  return ResourceClient(transport_, Core("pods"), ns);
}
ResourceClient TypedClient::Secrets(const std::string& ns) const {
  return ResourceClient(transport_, Core("secrets"), ns);
}
ResourceClient TypedClient::ConfigMaps(const std::string& ns) const {
  return ResourceClient(transport_, Core("configmaps"), ns);
}
ResourceClient TypedClient::ServiceAccounts(const std::string& ns) const {
  return ResourceClient(transport_, Core("serviceaccounts"), ns);
}
ResourceClient TypedClient::Services(const std::string& ns) const {
  return ResourceClient(transport_, Core("services"), ns);
}
ResourceClient TypedClient::Deployments(const std::string& ns) const {
  return ResourceClient(transport_, Apps("deployments"), ns);
}
ResourceClient TypedClient::StatefulSets(const std::string& ns) const {
  return ResourceClient(transport_, Apps("statefulsets"), ns);
}
ResourceClient TypedClient::DaemonSets(const std::string& ns) const {
  return ResourceClient(transport_, Apps("daemonsets"), ns);
}
ResourceClient TypedClient::ClusterRoles() const { return ResourceClient(transport_, RBAC("clusterroles")); }
ResourceClient TypedClient::ClusterRoleBindings() const {
  return ResourceClient(transport_, RBAC("clusterrolebindings"));
}
ResourceClient TypedClient::Roles(const std::string& ns) const {
  return ResourceClient(transport_, RBAC("roles"), ns);
}
ResourceClient TypedClient::RoleBindings(const std::string& ns) const {
  return ResourceClient(transport_, RBAC("rolebindings"), ns);
}

ResourceClient DynamicClient::Resource(const GroupVersionResource& gvr, const std::string& ns) const {
  return ResourceClient(transport_, gvr, ns);
}

}  // namespace tarvex::kube
