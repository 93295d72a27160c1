#include "cncf/gatekeeper/client.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>

#include "cncf/gatekeeper/policy.h"
#include "kubeserver/kube_server.h"
#include "support/kube_cluster.h"

namespace tarvex::cncf::gatekeeper {
namespace {

namespace json = boost::json;
using kubeserver::KubeServer;

kubeserver::ResourceType Kind(std::string group, std::string kind, std::string plural, bool namespaced) {
  return testing::CustomResource(std::move(group), "v1beta1", std::move(kind), std::move(plural), namespaced);
}

using tarvex::testing::Forbidden;

const kubeserver::ResourceType kTemplateType =
    Kind("templates.gatekeeper.sh", "ConstraintTemplate", "constrainttemplates", false);
const kubeserver::ResourceType kConstraintType =
    Kind("constraints.gatekeeper.sh", "gklabeltest", "gklabeltest", false);

// A cluster in which Gatekeeper is installed or not, and enforces the test
// constraint or not.
class GatekeeperClusterTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
  }

  void InstallGatekeeper(bool enforcing) {
    server_.RegisterResource(kTemplateType);
    server_.RegisterResource(kConstraintType);
    if (!enforcing) return;
    server_.SetAdmission([this](
                             const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
      if (r.operation != "CREATE") return std::nullopt;
      // The constraint matches the objects in its namespace and, as
      // Gatekeeper matches namespaces, the namespace object itself.
      const auto& md = r.object.at("metadata").as_object();
      bool is_test_namespace =
          r.type.plural == "namespaces" && md.contains("name") && md.at("name") == kTestNamespace;
      bool is_test_pod = r.type.plural == "pods" && r.ns == kTestNamespace;
      if (!is_test_namespace && !is_test_pod) return std::nullopt;
      if (is_test_pod) pods_judged_.push_back(r.object);
      if (!server_.GetObject("constraints.gatekeeper.sh/v1beta1", "gklabeltest", "", kConstraintName).ok())
        return std::nullopt;
      if (md.contains("labels") && md.at("labels").as_object().contains("gatekeeper")) return std::nullopt;
      ++denied_;
      return Forbidden(
          "admission webhook \"validation.gatekeeper.sh\" denied the request: "
          "[ns-must-have-gk] you must provide labels: {\"gatekeeper\"}");
    });
  }

  std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    if (auto ns = server_.GetObject("v1", "Namespace", "", kTestNamespace); ns.ok())
      left.push_back("namespace");
    if (server_.Catalog().Find("templates.gatekeeper.sh", "v1beta1", "constrainttemplates") &&
        server_.GetObject("templates.gatekeeper.sh/v1beta1", "ConstraintTemplate", "", kTemplateName).ok())
      left.push_back("template");
    if (server_.Catalog().Find("constraints.gatekeeper.sh", "v1beta1", "gklabeltest") &&
        server_.GetObject("constraints.gatekeeper.sh/v1beta1", "gklabeltest", "", kConstraintName).ok())
      left.push_back("constraint");
    auto pods = server_.ListObjects("v1", "Pod", kTestNamespace);
    if (pods.ok() && !pods->empty()) left.push_back("pod");
    return left;
  }

  int denied_ = 0;
  std::vector<json::object> pods_judged_;
};

TEST_F(GatekeeperClusterTest, EnforcingGatekeeperDeniesTheUnlabelledPod) {
  InstallGatekeeper(true);
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"GATEKEEPER_HEALTHY", "Gatekeeper is working", health::StatusHealthy}));
  EXPECT_EQ(denied_, 1);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  // The violating pod: a generated name, no labels, one nginx container.
  ASSERT_EQ(pods_judged_.size(), 1u);
  const json::object& md = pods_judged_[0].at("metadata").as_object();
  EXPECT_EQ(md.at("generateName"), "testpod");
  EXPECT_FALSE(md.contains("labels") && !md.at("labels").as_object().empty());
  EXPECT_EQ(pods_judged_[0].at("spec").at("containers"),
            json::parse(R"([{"name":"nginx","image":"nginx"}])"));
}

TEST_F(GatekeeperClusterTest, PolicyIsAppliedServerSideWithForceAndRemovedInOrder) {
  InstallGatekeeper(true);
  (void)Client(connection_).Test();
  std::vector<std::string> applied, deleted;
  for (const auto& r : server_.Requests()) {
    std::string path = r.target.substr(0, r.target.find('?'));
    if (r.method == "DELETE") deleted.push_back(path);
    if (r.method != "PATCH") continue;
    applied.push_back(path);
    EXPECT_EQ(r.content_type, "application/apply-patch+yaml");
    EXPECT_NE(r.target.find("fieldManager=argocd-application-controller"), std::string::npos) << r.target;
    EXPECT_NE(r.target.find("force=true"), std::string::npos) << r.target;
    // The body is the stored YAML document as JSON.
    auto want = createUnstructured(applied.size() == 1 ? kConstraintTemplateYAML : kConstraintYAML);
    ASSERT_TRUE(want.ok());
    EXPECT_EQ(json::parse(r.body), json::value(*want)) << r.body;
  }
  EXPECT_EQ(applied, (std::vector<std::string>{
                         "/apis/templates.gatekeeper.sh/v1beta1/constrainttemplates/gklabeltest",
                         "/apis/constraints.gatekeeper.sh/v1beta1/gklabeltest/ns-must-have-gk"}));
  EXPECT_EQ(deleted, (std::vector<std::string>{
                         "/api/v1/namespaces/gatekeeper-test-namespace",
                         "/apis/templates.gatekeeper.sh/v1beta1/constrainttemplates/gklabeltest",
                         "/apis/constraints.gatekeeper.sh/v1beta1/gklabeltest/ns-must-have-gk"}));
}

TEST_F(GatekeeperClusterTest, GatekeeperThatDoesNotEnforceLetsThePodIn) {
  InstallGatekeeper(false);
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0], (health::Result{"GATEKEEPER_HEALTHY", "Gatekeeper failed to block violations",
                                               health::StatusUnhealthy}));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});  // the pod went with its namespace
}

TEST_F(GatekeeperClusterTest, AbsentGatekeeperFailsToApplyTheTemplate) {
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0].Status, health::StatusUnhealthy);
  EXPECT_TRUE(report.Results[0].Description.starts_with("Failed to apply template with error: "))
      << report.Results[0].Description;
  EXPECT_GT(report.Results[0].Description.size(),
            std::string("Failed to apply template with error: ").size());
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(GatekeeperClusterTest, TemplateWhoseConstraintKindIsNotYetKnownFailsTheConstraint) {
  server_.RegisterResource(kTemplateType);
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_TRUE(report.Results[0].Description.starts_with("Failed to apply constraint with error: "))
      << report.Results[0].Description;
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});  // the template is removed again
}

TEST_F(GatekeeperClusterTest, NamespaceStillTerminatingFailsTheConformingCreation) {
  InstallGatekeeper(true);
  ASSERT_TRUE(server_
                  .Seed(json::parse(R"({"apiVersion":"v1","kind":"Namespace",
      "metadata":{"name":"gatekeeper-test-namespace","labels":{"gatekeeper":"labelvalue"}}})"))
                  .ok());
  server_.HoldNamespace(kTestNamespace);
  ASSERT_TRUE(server_.DeleteObject("v1", "Namespace", "", kTestNamespace).ok());
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0].Status, health::StatusUnhealthy);
  EXPECT_TRUE(
      report.Results[0].Description.starts_with("Gatekeeper failed to allow non-violations with error: "))
      << report.Results[0].Description;
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"namespace"});
  server_.ReleaseNamespace(kTestNamespace);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(GatekeeperClusterTest, LeftoversOfAnInterruptedRunDoNotFailTheNextRun) {
  InstallGatekeeper(true);
  auto tmpl = createUnstructured(kConstraintTemplateYAML);
  auto constraint = createUnstructured(kConstraintYAML);
  ASSERT_TRUE(tmpl.ok() && constraint.ok());
  ASSERT_TRUE(server_.CreateObject(*tmpl).ok());
  ASSERT_TRUE(server_.CreateObject(*constraint).ok());
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0].Description, "Gatekeeper is working");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(GatekeeperClusterTest, PodRefusedForAnotherReasonStillCountsAsWorking) {
  InstallGatekeeper(false);
  server_.SetAdmission([](const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
    if (r.operation == "CREATE" && r.type.plural == "pods") {
      return Forbidden("pods \"testpodx\" is forbidden: exceeded quota: pods");
    }
    return std::nullopt;
  });
  auto report = Client(connection_).Test();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0].Description, "Gatekeeper is working");
}

}  // namespace
}  // namespace tarvex::cncf::gatekeeper
