// Creation and removal of the temporary validation objects.

#include <fmt/format.h>

#include <mutex>
#include <thread>
#include <vector>

#include "cncf/istio/client.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "secrets/registry_url.h"

namespace tarvex::cncf::istio {
namespace {

// Present only when the read returns an object of exactly that name; a
// failed read counts as absent.
bool Exists(const kube::ResourceClient& resource, const std::string& name) {
  auto obj = resource.Get(name);
  return obj.ok() && kube::Name(*obj) == name;
}

util::Status CreateIfNotExist(const kube::ResourceClient& resource, const boost::json::object& obj,
                              const char* failure) {
  if (Exists(resource, kube::Name(obj))) return util::Ok();
  auto created = resource.Create(obj);
  if (!created.ok()) return util::WrapText(created.error(), failure + (": " + created.error().Message()));
  return util::Ok();
}

}  // namespace

util::Status Client::createServiceAccountIfNotExist() {
  return CreateIfNotExist(client_->RESTClient().ServiceAccounts(validationDeploymentOptions_.namespace_),
                          ServiceAccountObject(validationDeploymentOptions_),
                          "cannot create service account for istio validation");
}

util::Status Client::createClusterRoleIfNotExist() {
  return CreateIfNotExist(client_->RESTClient().ClusterRoles(), ClusterRoleObject(),
                          "cannot create cluster role for istio status checks");
}

util::Status Client::createClusterRoleBindingIfNotExist() {
  return CreateIfNotExist(client_->RESTClient().ClusterRoleBindings(),
                          ClusterRoleBindingObject(validationDeploymentOptions_),
                          "cannot create cluster role binding for istio validation");
}

boost::json::object Client::getValidationDeploymentObject() {
  // Without a registry the image reference begins with "/": the pod cannot
  // start and the wait for it reports the failure.
  auto registry = secrets::GetRegistryURL(client_->RESTClient());
  return ValidationDeploymentObject(validationDeploymentOptions_, registry.ok() ? *registry : std::string());
}

util::Result<boost::json::object> Client::createValidationDeploymentIfNotExist() {
  const ValidationDeploymentOptions& o = validationDeploymentOptions_;
  kube::ResourceClient deployments = client_->RESTClient().Deployments(o.namespace_);
  if (auto existing = deployments.Get(o.deploymentName);
      existing.ok() && kube::Name(*existing) == o.deploymentName) {
    log::Debug(fmt::format("deployment {} already exists", o.deploymentName));
    return std::move(*existing);
  }
  auto created = deployments.Create(getValidationDeploymentObject());
  if (!created.ok())
    return util::Wrapf(created.error(), "cannot create deployment for istio status checks: {}");
  log::Debug(fmt::format("created validation deployment {}", o.deploymentName));
  return std::move(*created);
}

util::Status Client::createIstioValidationPod() {
  std::mutex mu;
  std::optional<util::Error> first;
  auto run = [&](util::Status (Client::*create)()) {
    util::Status s = (this->*create)();
    std::lock_guard<std::mutex> lock(mu);
    if (!s.ok() && !first) first = s.error();
  };
  {
    std::vector<std::jthread> tasks;
    tasks.emplace_back(run, &Client::createClusterRoleIfNotExist);
    tasks.emplace_back(run, &Client::createServiceAccountIfNotExist);
    tasks.emplace_back(run, &Client::createClusterRoleBindingIfNotExist);
  }  // joined here
  auto deployment = createValidationDeploymentIfNotExist();
  if (first) return util::Wrapf(*first, "failed to create all test resources: {}");
  if (!deployment.ok()) return util::Wrapf(deployment.error(), "failed to create all test resources: {}");
  if (util::Status s = waitPodRunning(validationDeploymentOptions_.watcherTimeout); !s.ok()) {
    return util::Wrapf(s.error(), "failed to verify validation pod status as running : {}");
  }
  return util::Ok();
}

util::Status Client::cleanUpValidationDeploymentAndRbacObjects() {
  const ValidationDeploymentOptions& o = validationDeploymentOptions_;
  const kube::TypedClient& typed = client_->RESTClient();
  // One after another, each attempted whatever the earlier ones gave.
  std::pair<kube::ResourceClient, std::string> deletions[] = {
      {typed.Deployments(o.namespace_), o.deploymentName},
      {typed.ServiceAccounts(o.namespace_), kServiceAccountName},
      {typed.ClusterRoleBindings(), kClusterRoleBindingName},
      {typed.ClusterRoles(), kClusterRoleName},
  };
  std::optional<util::Error> first;
  for (const auto& [resource, name] : deletions) {
    util::Status s = resource.Delete(name);
    if (!s.ok() && !first) first = s.error();
  }
  if (first) {
    log::Debug(fmt::format("failed to clean up all test resources: {:?}", first->Message()));
    return util::Wrapf(*first, "failed to delete test resources for istio validation: {}");
  }
  log::Debug("successfully cleaned up all temporary validation resources");
  return util::Ok();
}

}  // namespace tarvex::cncf::istio
