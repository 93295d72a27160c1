#include "cncf/cilium/client.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvex::cncf::cilium {
namespace {

class FakeDeployments : public DeploymentReader {
 public:
  std::map<std::string, DeploymentReplicas> objects;  // "ns/name"
  std::optional<util::Error> fail;
  util::Result<std::optional<DeploymentReplicas>> GetDeployment(const std::string& ns,
                                                                const std::string& name) override {
    if (fail) return *fail;
    auto it = objects.find(ns + "/" + name);
    if (it == objects.end()) return std::optional<DeploymentReplicas>();
    return std::optional<DeploymentReplicas>(it->second);
  }
};

TEST(CiliumClientTest, ReadinessFollowsReplicaCounts) {
  struct Case {
    int64_t desired, ready;
    health::Result want;
  } cases[] = {
      {2, 2, {"CILIUM_OPERATOR_READY", "The Cilium Operator is ready", health::StatusHealthy}},
      {2, 1, {"CILIUM_OPERATOR_READY", "Not all replicas of the Operator are ready", health::StatusWarning}},
      {2,
       0,
       {"CILIUM_OPERATOR_READY", "None of the Cilium Operator replicas are ready", health::StatusUnhealthy}},
      {0, 0, {"CILIUM_OPERATOR_READY", "The Cilium Operator is ready", health::StatusHealthy}},
      {2, 3, {"CILIUM_OPERATOR_READY", "Not all replicas of the Operator are ready", health::StatusWarning}},
  };
  for (const Case& c : cases) {
    auto fake = std::make_shared<FakeDeployments>();
    fake->objects["kube-system/cilium-operator"] = {c.desired, c.ready};
    auto report = Client(fake).Check();
    ASSERT_EQ(report.Results.size(), 2u);
    EXPECT_EQ(report.Results[0], (health::Result{"CILIUM_OPERATOR_EXISTS", "The Cilium Operator is present",
                                                 health::StatusHealthy}));
    EXPECT_EQ(report.Results[1], c.want) << c.desired << "/" << c.ready;
  }
}

TEST(CiliumClientTest, MissingOperatorGivesOneResult) {
  auto fake = std::make_shared<FakeDeployments>();
  fake->objects["cilium/cilium-operator"] = {1, 1};  // wrong namespace does not count
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0], (health::Result{"CILIUM_OPERATOR_EXISTS", "The Cilium Operator is missing",
                                               health::StatusUnhealthy}));
}

TEST(CiliumClientTest, ReadFailureNamesTheDeploymentAndTheError) {
  auto fake = std::make_shared<FakeDeployments>();
  fake->fail = util::Error::New("deployments.apps \"cilium-operator\" is forbidden");
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{
                "CILIUM_OPERATOR_EXISTS",
                "Failed to get Deployment cilium-operator: deployments.apps \"cilium-operator\" is forbidden",
                health::StatusError}));
}

}  // namespace
}  // namespace tarvex::cncf::cilium
