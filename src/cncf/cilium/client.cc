#include "cncf/cilium/client.h"

#include <fmt/format.h>

namespace tarvex::cncf::cilium {
namespace {
constexpr const char* kNamespace = "kube-system";
constexpr const char* kDeployment = "cilium-operator";
}  // namespace

health::Report Client::Check() {
  health::Report report;
  auto deployment = client_->GetDeployment(kNamespace, kDeployment);
  if (!deployment.ok()) {
    report.Add({"CILIUM_OPERATOR_EXISTS",
                fmt::format("Failed to get Deployment {}: {}", kDeployment, deployment.error().Message()),
                health::StatusError});
    return report;
  }
  if (!deployment->has_value()) {
    report.Add({"CILIUM_OPERATOR_EXISTS", "The Cilium Operator is missing", health::StatusUnhealthy});
    return report;
  }
  report.Add({"CILIUM_OPERATOR_EXISTS", "The Cilium Operator is present", health::StatusHealthy});
  const DeploymentReplicas& r = **deployment;
  const health::FailingObjects operator_deployment{{}, {}, {kDeployment}};
  if (r.Ready == r.Desired) {
    report.Add({"CILIUM_OPERATOR_READY", "The Cilium Operator is ready", health::StatusHealthy});
  } else if (r.Ready < 1) {
    report.Add(
        {"CILIUM_OPERATOR_READY", "None of the Cilium Operator replicas are ready", health::StatusUnhealthy},
        operator_deployment);
  } else {
    report.Add({"CILIUM_OPERATOR_READY", "Not all replicas of the Operator are ready", health::StatusWarning},
               operator_deployment);
  }
  return report;
}

}  // namespace tarvex::cncf::cilium
