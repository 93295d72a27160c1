#pragma once

// The built-in resources by name: the typed client of the core, apps and
// RBAC groups, plus exec. Objects are plain JSON; kube/objects.h reads the
// fields callers commonly need.

#include <memory>
#include <string>

#include "kube/exec.h"
#include "kube/resource_client.h"

namespace tarvex::kube {

class TypedClient {
 public:
  explicit TypedClient(std::shared_ptr<RestTransport> transport) : transport_(std::move(transport)) {}

  // core/v1
  ResourceClient Nodes() const;
  ResourceClient Namespaces() const;
  ResourceClient Pods(const std::string& ns) const;
  ResourceClient Secrets(const std::string& ns) const;
  ResourceClient ConfigMaps(const std::string& ns) const;
  ResourceClient ServiceAccounts(const std::string& ns) const;
  ResourceClient Services(const std::string& ns) const;
  // apps/v1
  ResourceClient Deployments(const std::string& ns) const;
  ResourceClient StatefulSets(const std::string& ns) const;
  ResourceClient DaemonSets(const std::string& ns) const;
  // rbac.authorization.k8s.io/v1
  ResourceClient ClusterRoles() const;
  ResourceClient ClusterRoleBindings() const;
  ResourceClient Roles(const std::string& ns) const;
  ResourceClient RoleBindings(const std::string& ns) const;

  // Runs a command in a container and collects its output. Never fails as a
  // whole: see ExecResult::Status.
  ExecResult Exec(const ExecRequest& request) const;

  // The request URL of an exec ("https://host/api/v1/namespaces/ns/pods/p/exec?command=..").
  std::string ExecURL(const ExecRequest& request) const;

 private:
  std::shared_ptr<RestTransport> transport_;
};

// The dynamic client: any group, version and resource.
class DynamicClient {
 public:
  explicit DynamicClient(std::shared_ptr<RestTransport> transport) : transport_(std::move(transport)) {}

  // ns empty: cluster-scoped (or every namespace for List and Watch).
  ResourceClient Resource(const GroupVersionResource& gvr, const std::string& ns = "") const;

 private:
  std::shared_ptr<RestTransport> transport_;
};

}  // namespace tarvex::kube
