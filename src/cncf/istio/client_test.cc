#include "cncf/istio/client.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kubeserver/kube_server.h"
#include "support/fake_clock.h"
#include "support/kube_cluster.h"

namespace tarvex::cncf::istio {
namespace {

namespace json = boost::json;
using kubeserver::KubeServer;
using std::chrono::milliseconds;

using tarvex::testing::Forbidden;

std::string Fixture(const std::string& name) {
  return tarvex::testing::ReadSourceFile("src/cncf/istio/testdata/" + name);
}

json::object Obj(const std::string& text) { return json::parse(text).as_object(); }

// A cluster with an Istio control plane, whose Deployment controller makes
// the validation pod (and removes it with its deployment), and whose pods
// run istioctl as a terminal would show it.
class IstioClusterTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_
                    .Seed(json::parse(R"([
      {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"istio-system"}},
      {"apiVersion":"apps/v1","kind":"Deployment",
       "metadata":{"name":"istiod","namespace":"istio-system","labels":{"operator.istio.io/version":"1.20.3"}},
       "spec":{"template":{"spec":{"containers":[
         {"name":"discovery","image":"registry.local:30500/rancher/mirrored-istio-pilot:1.20.3"}]}}}}
    ])"))
                    .ok());
    server_.AddController(kubeserver::DeploymentsCreatePods(milliseconds(0)));
    server_.AddController(tarvex::testing::PodsGoWithTheirDeployment());
    Answer("istioctl ps", Fixture("ps_synced.txt"));
    Answer("istioctl analyze -A", Fixture("analyze_clean.txt"));
  }

  void PodsRun() { server_.AddController(kubeserver::PodsBecomeRunning(milliseconds(0))); }

  // The validation pod answers `command` with a terminal's output.
  void Answer(const std::string& command, std::string output, int exit_code = 0) {
    server_.AddExecHandler({"istio-system", "", {"sh", "-c", command}},
                           [this, output, exit_code](const kubeserver::ExecRequest& r) {
                             ++execs_;
                             EXPECT_TRUE(r.tty);
                             EXPECT_TRUE(r.has_stdin);
                             // istioctl runs in the validation pod, not in istiod.
                             EXPECT_TRUE(r.pod.starts_with("istio-validation-deployment")) << r.pod;
                             return kubeserver::ExecResult{output, "", exit_code, milliseconds(0)};
                           });
  }

  // A pod that runs ends the wait at once, so these keep the standard wait.
  Client NewTestClient() { return Client(connection_, ValidationDeploymentOptions{}); }
  // A client on a connection whose time the test moves.
  Client NewFakeTimeClient() { return Client(ConnectOn(clock_), ValidationDeploymentOptions{}); }

  // The objects of the validation that are still in the cluster.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    if (server_.GetObject("v1", "ServiceAccount", "istio-system", kServiceAccountName).ok())
      left.push_back("sa");
    if (server_.GetObject("rbac.authorization.k8s.io/v1", "ClusterRole", "", kClusterRoleName).ok())
      left.push_back("clusterrole");
    if (server_.GetObject("rbac.authorization.k8s.io/v1", "ClusterRoleBinding", "", kClusterRoleBindingName)
            .ok())
      left.push_back("clusterrolebinding");
    if (server_.GetObject("apps/v1", "Deployment", "istio-system", "istio-validation-deployment").ok())
      left.push_back("deployment");
    auto validation_pods = [this] {
      size_t n = 0;
      auto pods = server_.ListObjects("v1", "Pod", "istio-system");
      if (!pods.ok()) return n;
      for (const auto& p : *pods) {
        if (p.at("metadata").as_object().contains("labels") &&
            p.at("metadata").at("labels").as_object().contains("app") &&
            p.at("metadata").at("labels").at("app") == "istioValidation")
          ++n;
      }
      return n;
    };
    // The pods go with their deployment, after it; a deployment that is
    // still there keeps its pods.
    if (left.empty() || left.back() != "deployment") {
      tarvex::testing::Eventually([&] { return validation_pods() == 0; });
    }
    for (size_t n = validation_pods(); n > 0; --n) left.push_back("pod");
    return left;
  }

  std::atomic<int> execs_{0};
  tarvex::testing::FakeClock clock_;
};

std::vector<std::string> Lines(const health::Report& r) {
  std::vector<std::string> out;
  for (const auto& x : r.Results)
    out.push_back(x.Name + " " + std::to_string(x.Status) + " " + x.Description);
  return out;
}

TEST_F(IstioClusterTest, HealthyMeshIsReportedAndEveryObjectRemoved) {
  PodsRun();
  auto report = NewTestClient().Test();
  EXPECT_EQ(Lines(report),
            (std::vector<std::string>{"ISTIO_SYNC_STATUS 1 Istio sync status is up-to-date",
                                      "ISTIO_ENVOY_CONFIG_STATUS 1 Istio envoy configs are healthy"}));
  EXPECT_EQ(execs_, 2);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(IstioClusterTest, ValidationDeploymentUsesTheIstioRegistry) {
  PodsRun();
  server_.SetAdmission([&](const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
    if (r.operation == "CREATE" && r.type.plural == "deployments") {
      EXPECT_EQ(r.object.at("spec").at("template").at("spec").at("containers").at(0).at("image"),
                "registry.local:30500/pl-k8-utils-rhel:0.8-dev1");
    }
    return std::nullopt;
  });
  auto report = NewTestClient().Test();
  EXPECT_TRUE(report.IsSuccessful());
}

TEST_F(IstioClusterTest, OutputRulesDecideTheTwoResults) {
  struct Case {
    std::string ps;
    int ps_exit;
    std::string analyze;
    int analyze_exit;
    std::vector<std::string> want;
  } cases[] = {
      {Fixture("ps_stale.txt"),
       0,
       Fixture("analyze_info_only.txt"),
       0,
       {"ISTIO_SYNC_STATUS 4 Some sync status are stale",
        "ISTIO_ENVOY_CONFIG_STATUS 1 Istio envoy configs are healthy"}},
      {Fixture("ps_stale_never_acknowledged.txt"),
       0,
       Fixture("analyze_warning.txt"),
       0,
       {"ISTIO_SYNC_STATUS 4 Some sync status are stale",
        "ISTIO_ENVOY_CONFIG_STATUS 3 Istio envoy configs are not healthy"}},
      // istioctl's own failure threshold is Warning: a warning ends it with
      // exit status 79, so the operator sees the warning result.
      {Fixture("ps_synced.txt"),
       0,
       Fixture("analyze_warning_colored.txt"),
       79,
       {"ISTIO_SYNC_STATUS 1 Istio sync status is up-to-date",
        "ISTIO_ENVOY_CONFIG_STATUS 2 Warnings in envoy configs status"}},
      {Fixture("ps_synced.txt"),
       0,
       Fixture("analyze_info_only_colored.txt"),
       0,
       {"ISTIO_SYNC_STATUS 1 Istio sync status is up-to-date",
        "ISTIO_ENVOY_CONFIG_STATUS 1 Istio envoy configs are healthy"}},
      {"Error: no running Istio pods in \"istio-system\"\r\n",
       1,
       Fixture("analyze_errors.txt"),
       79,
       {"ISTIO_SYNC_STATUS 4 Error capturing envoy configs status",
        "ISTIO_ENVOY_CONFIG_STATUS 2 Warnings in envoy configs status"}},
  };
  PodsRun();
  for (const Case& c : cases) {
    Answer("istioctl ps", c.ps, c.ps_exit);
    Answer("istioctl analyze -A", c.analyze, c.analyze_exit);
    EXPECT_EQ(Lines(NewTestClient().Test()), c.want);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

TEST_F(IstioClusterTest, PodThatNeverRunsGivesTwoWarningsAndIsRemoved) {
  const util::Clock::TimePoint start = clock_.Now();
  auto report = [&] {
    tarvex::testing::PassOnFirstWait time_passes(clock_, std::chrono::seconds(20));
    return NewFakeTimeClient().Test();
  }();
  // The whole standard wait went by: the pod had its twenty seconds.
  EXPECT_EQ(clock_.Now() - start, std::chrono::seconds(20));
  EXPECT_EQ(Lines(report),
            (std::vector<std::string>{
                "ISTIO_SYNC_STATUS 2 Unable to create validation pod to perform the check",
                "ISTIO_ENVOY_CONFIG_STATUS 2 Unable to create validation pod to perform the check"}));
  EXPECT_EQ(execs_, 0);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(IstioClusterTest, AWatchThatKeepsFailingEndsTheWaitInTime) {
  PodsRun();
  kubeserver::Fault fault;
  fault.method = "GET";
  fault.path_prefix = "/api/v1/namespaces/istio-system/pods";
  fault.status = 500;
  server_.AddFault(fault);
  Client client = NewFakeTimeClient();
  util::Status s = [&] {
    tarvex::testing::TimePassing time_passes(clock_);
    return client.createIstioValidationPod();
  }();
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Message().starts_with("failed to verify validation pod status as running : "))
      << s.error().Message();
  server_.ClearFaults();
  EXPECT_TRUE(client.cleanUpValidationDeploymentAndRbacObjects().ok());
}

TEST_F(IstioClusterTest, LeftoversOfAnEarlierRunAreReusedAndRemoved) {
  PodsRun();
  ValidationDeploymentOptions o;
  ASSERT_TRUE(server_.CreateObject(ServiceAccountObject(o)).ok());
  ASSERT_TRUE(server_.CreateObject(ClusterRoleObject()).ok());
  ASSERT_TRUE(server_.CreateObject(ClusterRoleBindingObject(o)).ok());
  ASSERT_TRUE(server_.CreateObject(ValidationDeploymentObject(o, "registry.local:30500")).ok());
  int creates = 0;
  server_.SetAdmission([&](const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
    if (r.operation == "CREATE" && r.type.plural != "pods") ++creates;
    return std::nullopt;
  });
  auto report = NewTestClient().Test();
  EXPECT_TRUE(report.IsSuccessful()) << ::testing::PrintToString(Lines(report));
  EXPECT_EQ(creates, 0);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(IstioClusterTest, CleanUpAttemptsEveryDeletionAndReportsAFailure) {
  PodsRun();
  kubeserver::Fault fault;
  fault.method = "DELETE";
  fault.path_prefix = "/api/v1/namespaces/istio-system/serviceaccounts/istio-system-validation-sa";
  fault.status = 500;
  server_.AddFault(fault);
  auto report = NewTestClient().Test();
  EXPECT_EQ(Lines(report),
            (std::vector<std::string>{"ISTIO_SYNC_STATUS 1 Istio sync status is up-to-date",
                                      "ISTIO_ENVOY_CONFIG_STATUS 1 Istio envoy configs are healthy",
                                      "ISTIO_VALIDATION_CLEANUP 4 Failed to clean up validation resources"}));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"sa"});
  // One after another in a fixed order, each attempted after the failure.
  std::vector<std::string> deletions;
  for (const auto& r : server_.Requests()) {
    if (r.method == "DELETE") deletions.push_back(r.target.substr(0, r.target.find('?')));
  }
  EXPECT_EQ(
      deletions,
      (std::vector<std::string>{
          "/apis/apps/v1/namespaces/istio-system/deployments/istio-validation-deployment",
          "/api/v1/namespaces/istio-system/serviceaccounts/istio-system-validation-sa",
          "/apis/rbac.authorization.k8s.io/v1/clusterrolebindings/istio-system-validation-clusterrolebinding",
          "/apis/rbac.authorization.k8s.io/v1/clusterroles/istio-system-validation-clusterrole"}));
}

TEST_F(IstioClusterTest, RefusedDeploymentStillCleansUpTheOtherThree) {
  PodsRun();
  server_.SetAdmission([](const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
    if (r.operation == "CREATE" && r.type.plural == "deployments") {
      return Forbidden("deployments.apps is forbidden: exceeded quota");
    }
    return std::nullopt;
  });
  Client client = NewTestClient();
  util::Status s = client.createIstioValidationPod();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "failed to create all test resources: cannot create deployment for istio status checks: "
            "deployments.apps is "
            "forbidden: exceeded quota");
  util::Status cleaned = client.cleanUpValidationDeploymentAndRbacObjects();
  ASSERT_FALSE(cleaned.ok());
  EXPECT_EQ(cleaned.error().Message(),
            "failed to delete test resources for istio validation: deployments.apps "
            "\"istio-validation-deployment\" not "
            "found");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(IstioClusterTest, FirstAccessObjectFailureIsKept) {
  PodsRun();
  server_.SetAdmission([](const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
    if (r.operation == "CREATE" && r.type.plural == "clusterroles") {
      return Forbidden("clusterroles is forbidden");
    }
    return std::nullopt;
  });
  Client client = NewTestClient();
  util::Status s = client.createIstioValidationPod();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "failed to create all test resources: cannot create cluster role for istio status checks: "
            "clusterroles is "
            "forbidden");
  // The deployment is created whatever the access objects gave.
  EXPECT_TRUE(server_.GetObject("apps/v1", "Deployment", "istio-system", "istio-validation-deployment").ok());
  (void)client.cleanUpValidationDeploymentAndRbacObjects();
}

TEST_F(IstioClusterTest, CheckReportsPresenceVersionAndReadiness) {
  auto pod = [](const std::string& name, const std::string& ready) {
    return Obj(R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":")" + name +
               R"(","namespace":"istio-system","labels":{"app":"istiod"}},"status":{"phase":"Running",
               "conditions":[{"type":"Ready","status":")" +
               ready + R"("}]}})");
  };
  Client client(connection_, ValidationDeploymentOptions{});
  EXPECT_EQ(Lines(client.Check()), std::vector<std::string>{"ISTIOD_EXISTS 3 The istio pods are missing"});

  ASSERT_TRUE(server_.CreateObject(pod("istiod-a", "True")).ok());
  EXPECT_EQ(
      Lines(client.Check()),
      (std::vector<std::string>{"ISTIOD_EXISTS 1 The istio pods are present and running version - 1.20.3",
                                "ISTIOD_READY 1 All the istio pods are ready"}));

  ASSERT_TRUE(server_.CreateObject(pod("istiod-b", "False")).ok());
  ASSERT_TRUE(server_
                  .ModifyObject("apps/v1", "Deployment", "istio-system", "istiod",
                                [](json::object& d, bool) {
                                  d["metadata"].as_object()["labels"] = json::object();
                                  return util::Ok();
                                })
                  .ok());
  EXPECT_EQ(Lines(client.Check()),
            (std::vector<std::string>{"ISTIOD_EXISTS 1 The istio pods are present and running version - ",
                                      "ISTIOD_READY 4 Some of the istio pods are not ready"}));

  server_.DenyUser(KubeServer::kAdminUser);
  EXPECT_EQ(Lines(client.Check()), std::vector<std::string>{"ISTIOD_EXISTS 4 Failed to get istio pods"});
}

}  // namespace
}  // namespace tarvex::cncf::istio
