#pragma once

// The temporary objects of the Istio validation: a service account bound to
// a read-only cluster role, and a deployment whose pod runs istioctl.

#include <boost/json/object.hpp>
#include <chrono>
#include <string>

namespace tarvex::cncf::istio {

inline constexpr const char* kServiceAccountName = "istio-system-validation-sa";
inline constexpr const char* kClusterRoleName = "istio-system-validation-clusterrole";
inline constexpr const char* kClusterRoleBindingName = "istio-system-validation-clusterrolebinding";
inline constexpr const char* kValidationPodLabel = "istioValidation";
inline constexpr const char* kValidationImage = "pl-k8-utils-rhel:0.8-dev1";

// Where and how the validation workload runs.
struct ValidationDeploymentOptions {
  std::string namespace_ = "istio-system";
  std::string deploymentName = "istio-validation-deployment";
  int64_t containerPort = 8224;
  // How long the validation pod may take to run, image pull included.
  std::chrono::milliseconds watcherTimeout = std::chrono::seconds(20);
};

boost::json::object ServiceAccountObject(const ValidationDeploymentOptions& opts);
boost::json::object ClusterRoleObject();
boost::json::object ClusterRoleBindingObject(const ValidationDeploymentOptions& opts);
// The deployment whose image is "<registryURL>/pl-k8-utils-rhel:0.8-dev1".
boost::json::object ValidationDeploymentObject(const ValidationDeploymentOptions& opts,
                                               const std::string& registryURL);

}  // namespace tarvex::cncf::istio
