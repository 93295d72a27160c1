// The health commands against a stand-in API server that plays the cluster's
// parts: nodes, the Cilium operator, etcd members and istiod that answer as
// the real ones do, a Deployment controller, Gatekeeper's admission check.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <mutex>
#include <sstream>

#include "cmd/health/health.h"
#include "factory/client_factory.h"
#include "kubeserver/kube_server.h"
#include "support/fake_clock.h"
#include "support/healthy_cluster.h"
#include "support/kube_cluster.h"
#include "support/run_command.h"

namespace tarvex::cmd::health {
namespace {

namespace json = boost::json;
using kubeserver::KubeServer;
using std::chrono::milliseconds;

using Outcome = tarvex::testing::CommandRun;

class HealthE2ETest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    options_.KubeConfigPath = kubeconfig_;
  }

  void SeedHealthyCluster(bool pods_run = true, const char* more = "[]") {
    tarvex::testing::SeedHealthyCluster(server_, {.podsRun = pods_run, .more = more});
  }

  Outcome Execute(const cli::Args& args) {
    factory::ClientFactory f(options_);
    return tarvex::testing::RunCommand(NewHealthCommand, f, args);
  }

  // Every object a health test creates that is still there.
  std::vector<std::string> TestObjectsLeft() {
    std::vector<std::string> left;
    auto found = [&](const char* api, const char* kind, const char* ns, const char* name) {
      if (server_.GetObject(api, kind, ns, name).ok()) left.push_back(std::string(kind) + "/" + name);
    };
    found("v1", "ServiceAccount", "istio-system", "istio-system-validation-sa");
    found("rbac.authorization.k8s.io/v1", "ClusterRole", "", "istio-system-validation-clusterrole");
    found("rbac.authorization.k8s.io/v1", "ClusterRoleBinding", "",
          "istio-system-validation-clusterrolebinding");
    found("apps/v1", "Deployment", "istio-system", "istio-validation-deployment");
    found("v1", "Namespace", "", "gatekeeper-test-namespace");
    found("templates.gatekeeper.sh/v1beta1", "ConstraintTemplate", "", "gklabeltest");
    found("constraints.gatekeeper.sh/v1beta1", "gklabeltest", "", "ns-must-have-gk");
    auto validation_pods = [this] {
      std::vector<std::string> names;
      auto pods = server_.ListObjects("v1", "Pod", "istio-system");
      if (!pods.ok()) return names;
      for (const auto& p : *pods) {
        std::string name(p.at("metadata").at("name").as_string());
        if (name.starts_with("istio-validation-deployment")) names.push_back("Pod/" + name);
      }
      return names;
    };
    // The pods go with their deployment, after it.
    tarvex::testing::Eventually([&] { return validation_pods().empty(); });
    for (auto& name : validation_pods()) left.push_back(std::move(name));
    return left;
  }

  factory::Options options_;
};

TEST_F(HealthE2ETest, CheckOnAHealthyClusterPrintsEveryFindingAndSucceeds) {
  SeedHealthyCluster();
  Outcome r = Execute({"health", "check"});
  EXPECT_TRUE(r.status.ok()) << r.err;
  EXPECT_EQ(r.out, tarvex::testing::kHealthyClusterCheckOutput);
  EXPECT_EQ(r.err, "");
}

TEST_F(HealthE2ETest, CheckOnAnUnhealthyClusterPrintsEveryFindingThenFails) {
  // No controller may turn the starting istiod pod Running behind the test's back.
  SeedHealthyCluster(false, R"([{"apiVersion":"v1","kind":"Pod","metadata":{"name":"istiod-starting",
      "namespace":"istio-system","labels":{"app":"istiod"}},"status":{"phase":"Pending",
      "conditions":[{"type":"Ready","status":"False"}]}}])");
  ASSERT_TRUE(server_.DeleteObject("apps/v1", "Deployment", "kube-system", "cilium-operator").ok());
  ASSERT_TRUE(server_
                  .ModifyObject(
                      "v1", "Node", "", "worker-1",
                      [](json::object& n, bool) {
                        n["status"] = json::parse(R"({"conditions":[{"type":"Ready","status":"Unknown"}]})");
                        return util::Ok();
                      },
                      /*status_only=*/true)
                  .ok());
  server_.AddExecHandler({"kube-system", "etcd-cp-1", {"sh", "-c"}}, [](const kubeserver::ExecRequest&) {
    return kubeserver::ExecResult{
        tarvex::testing::ReadSourceFile("src/cncf/etcd/testdata/etcd_unhealthy.txt"), "", 1, milliseconds(0)};
  });
  server_.AddExecHandler({"kube-system", "etcd-cp-2", {"sh", "-c"}}, [](const kubeserver::ExecRequest&) {
    return kubeserver::ExecResult{
        "https://10.0.0.5:2379 is healthy: successfully committed proposal: took = 2ms\r\n", "", 0,
        milliseconds(0)};
  });
  Outcome r = Execute({"health", "check"});
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(
      r.out,
      "\u274C [CILIUM_OPERATOR_EXISTS] The Cilium Operator is missing\n"
      "\u2714 [NODE_EXISTS] The nodes are present\n"
      "\u274C [NODE_READY] Some of the nodes are unhealthy\n"
      "\u2714 [ETCD_EXISTS] The etcd pods are present\n"
      "\u274C [ETCD_HEALTHY] Failed to get health of etcd pods. Error: command terminated with exit code 1\n"
      "\u274C [ETCD_HEALTHY] The etcd endpoints are unhealthy\n"
      "\u2714 [ISTIOD_EXISTS] The istio pods are present and running version - 1.20.3\n"
      "\u274C [ISTIOD_READY] Some of the istio pods are not ready\n");
  EXPECT_EQ(r.err, "Error: health check was unsuccessful, check output for more details\n");
}

TEST_F(HealthE2ETest, CheckWithoutAKubeconfigPrintsOnlyTheError) {
  options_.KubeConfigPath = dir_.path() + "/missing";
  Outcome r = Execute({"health", "check"});
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.starts_with("Error: failed to create kube client: cannot load kubernetes client: did not find "
                        "kubeconfig path " +
                        options_.KubeConfigPath + ": "))
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HealthE2ETest, TestOnAHealthyClusterSucceedsAndLeavesNothingBehind) {
  SeedHealthyCluster();
  Outcome r = Execute({"health", "test"});
  EXPECT_TRUE(r.status.ok()) << r.err;
  EXPECT_EQ(r.out,
            "\u2714 [GATEKEEPER_HEALTHY] Gatekeeper is working\n"
            "\u2714 [ISTIO_SYNC_STATUS] Istio sync status is up-to-date\n"
            "\u2714 [ISTIO_ENVOY_CONFIG_STATUS] Istio envoy configs are healthy\n");
  EXPECT_EQ(TestObjectsLeft(), std::vector<std::string>{});
}

// The probes' requests go out together: the etcd members answer only once
// both have been asked and istiod's pods have been listed, which a check
// running its probes one after another would do only after etcd's. The node
// list still comes in pages, and the findings keep their order.
TEST_F(HealthE2ETest, CheckSendsTheProbesRequestsTogetherAndKeepsTheOrder) {
  std::string nodes = "[";
  for (int i = 0; i < 1000; ++i) {
    nodes += std::string(i ? "," : "") + R"({"apiVersion":"v1","kind":"Node","metadata":{"name":"n-)" +
             std::to_string(i) + R"("},"status":{"conditions":[{"type":"Ready","status":"True"}]}})";
  }
  SeedHealthyCluster(true, (nodes + "]").c_str());
  struct Meeting {
    std::mutex mu;
    int asked = 0;
  };
  auto meeting = std::make_shared<Meeting>();
  auto met = std::make_shared<std::atomic<bool>>(true);
  server_.AddExecHandler(
      {"kube-system", "", {"sh", "-c"}}, [this, meeting, met](const kubeserver::ExecRequest&) {
        {
          std::lock_guard<std::mutex> lock(meeting->mu);
          ++meeting->asked;
        }
        bool together = tarvex::testing::Eventually([&] {
          std::lock_guard<std::mutex> lock(meeting->mu);
          if (meeting->asked < 2) return false;
          for (const auto& r : server_.Requests()) {
            if (r.target.starts_with("/api/v1/namespaces/istio-system/pods?")) return true;
          }
          return false;
        });
        if (!together) *met = false;
        return kubeserver::ExecResult{
            "https://127.0.0.1:2379 is healthy: successfully committed proposal: took = 9.8ms\n", "", 0,
            milliseconds(0)};
      });
  server_.ClearRequests();
  Outcome r = Execute({"health", "check"});
  EXPECT_TRUE(r.status.ok()) << r.err;
  EXPECT_EQ(r.out, tarvex::testing::kHealthyClusterCheckOutput);
  EXPECT_TRUE(*met) << "the probes' requests went out one after another";
  int node_pages = 0;
  for (const auto& req : server_.Requests()) {
    if (req.target.starts_with("/api/v1/nodes?")) ++node_pages;
  }
  EXPECT_EQ(node_pages, 3);  // 1,002 nodes, 500 a page
}

// The one test that lets the validation wait run its full course.
TEST_F(HealthE2ETest, TestWithAValidationPodThatNeverRunsWarnsTwiceAndFails) {
  SeedHealthyCluster(/*pods_run=*/false);
  // The validation pod's wait is the one wait of the run; moving the clock
  // past its twenty seconds lets it time out at once.
  tarvex::testing::FakeClock clock;
  options_.Clock = &clock;
  Outcome r = [&] {
    tarvex::testing::PassOnFirstWait time_passes(clock, std::chrono::seconds(20));
    return Execute({"health", "test"});
  }();
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.out,
            "\u2714 [GATEKEEPER_HEALTHY] Gatekeeper is working\n"
            "\u26A0 [ISTIO_SYNC_STATUS] Unable to create validation pod to perform the check\n"
            "\u26A0 [ISTIO_ENVOY_CONFIG_STATUS] Unable to create validation pod to perform the check\n");
  EXPECT_EQ(r.err, "Error: health test was unsuccessful, check output for more details\n");
  EXPECT_EQ(TestObjectsLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvex::cmd::health
