// The health commands as an operator runs them: the built binary against a
// stand-in API server whose hooks play the cluster's components.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>

#include "kubeserver/kube_server.h"
#include "support/healthy_cluster.h"
#include "support/kube_cluster.h"
#include "support/run_binary.h"

namespace tarvex {
namespace {

using kubeserver::KubeServer;
using testing::RunTarvex;

class HealthBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    kubeconfig_ = dir_.path() + "/kubeconfig";
    ASSERT_TRUE(server_.WriteKubeconfig(kubeconfig_).ok());
  }

  void SeedHealthyCluster() { testing::SeedHealthyCluster(server_); }

  KubeServer server_;
  testing::TempDir dir_;
  std::string kubeconfig_;
};

TEST_F(HealthBinaryTest, GroupAlonePrintsHelpAndCommandsRefuseArguments) {
  auto help = RunTarvex({"health", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("Print the health of a component")) << help.out;
  auto extra = RunTarvex({"health", "check", "extra", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(extra.status, 1);
  EXPECT_EQ(extra.out, "");
  EXPECT_TRUE(extra.err.starts_with("Error: ")) << extra.err;
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HealthBinaryTest, CheckWithoutAKubeconfigPrintsOneErrorLine) {
  const std::string missing = dir_.path() + "/missing";
  auto r = RunTarvex({"health", "check", "--kubeconfig", missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.starts_with("Error: failed to create kube client: cannot load kubernetes client: did not find "
                        "kubeconfig path " +
                        missing + ": "))
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(HealthBinaryTest, CheckWithNoConfigurationAnywhereGivesTheClientLibrarysMessage) {
  testing::RunOptions o;
  o.env["KUBECONFIG"] = std::nullopt;
  o.env["KUBERNETES_SERVICE_HOST"] = std::nullopt;
  o.env["KUBERNETES_SERVICE_PORT"] = std::nullopt;
  o.env["HOME"] = dir_.path();  // no .kube/config below it
  auto r = RunTarvex({"health", "check"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: failed to create kube client: cannot load kubernetes client: invalid configuration: no "
            "configuration has been provided, try setting KUBERNETES_MASTER environment variable\n");
}

TEST_F(HealthBinaryTest, CheckOnAHealthyClusterExitsZero) {
  SeedHealthyCluster();
  auto r = RunTarvex({"health", "check", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, testing::kHealthyClusterCheckOutput);
}

TEST_F(HealthBinaryTest, CredentialsThatWouldBreakTheRequestEndInOneErrorLine) {
  SeedHealthyCluster();
  struct Case {
    std::string token;
    std::string user_extra;  // more fields of the kubeconfig user
    std::string want;
  } cases[] = {
      {"\"T1\\r\\nX-Injected: yes\"", "", "net/http: invalid header field value for \"Authorization\""},
      {"t", "    as: \"alice\\nX-Injected: yes\"\n",
       "net/http: invalid header field value for \"Impersonate-User\""},
      {"t", "    as: alice\n    as-groups: [\"ops\\r\\nX-Injected: yes\"]\n",
       "net/http: invalid header field value for \"Impersonate-Group\""},
      {std::string(70000, 't'), "", "net/http: header field value for \"Authorization\" too large"},
  };
  for (const auto& c : cases) {
    server_.ClearRequests();
    std::string path = dir_.Write("hostile-kubeconfig", server_.Kubeconfig(c.token) + c.user_extra);
    auto r = RunTarvex({"health", "check", "--kubeconfig", path});
    EXPECT_EQ(r.status, 1) << c.want << "\n" << r.err;
    EXPECT_TRUE(r.err.starts_with("Error: ")) << r.err;
    // Each check reports the failed request on its own line.
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("X-Injected"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(server_.Requests().empty()) << c.want;
  }
}

TEST_F(HealthBinaryTest, AMissingCredentialPluginsHelpIsPrintedOnceNotInEveryProbeLine) {
  std::string path = dir_.Write(
      "plugin-kubeconfig",
      "apiVersion: v1\nkind: Config\nclusters:\n- name: c\n  cluster:\n    server: " + server_.Url() +
          "\ncontexts:\n- name: x\n  context: {cluster: c, user: u}\ncurrent-context: x\n"
          "users:\n- name: u\n  user:\n    exec:\n"
          "      apiVersion: client.authentication.k8s.io/v1\n"
          "      command: tarvex-missing-plugin\n      installHint: install it with apt\n"
          "      interactiveMode: Never\n");
  auto r = RunTarvex({"health", "check", "--kubeconfig", path});
  EXPECT_EQ(r.status, 1) << r.err;
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count("exec: executable tarvex-missing-plugin not found"), 3u) << r.out;
  EXPECT_EQ(count("credential plugin that is not installed"), 1u) << r.out;
  EXPECT_EQ(count("install it with apt"), 1u) << r.out;
}

TEST_F(HealthBinaryTest, CheckOfAMissingOperatorPrintsAllLinesThenFailsWithoutUsage) {
  SeedHealthyCluster();
  ASSERT_TRUE(server_.DeleteObject("apps/v1", "Deployment", "kube-system", "cilium-operator").ok());
  auto r = RunTarvex({"health", "check", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.out.starts_with("\u274C [CILIUM_OPERATOR_EXISTS] The Cilium Operator is missing\n"
                        "\u2714 [NODE_EXISTS] The nodes are present\n"))
      << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8);
  EXPECT_EQ(r.err, "Error: health check was unsuccessful, check output for more details\n");
}

TEST_F(HealthBinaryTest, TestOnAHealthyClusterExitsZeroAndRemovesItsObjects) {
  SeedHealthyCluster();
  auto r = RunTarvex({"health", "test", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\u2714 [GATEKEEPER_HEALTHY] Gatekeeper is working\n"
            "\u2714 [ISTIO_SYNC_STATUS] Istio sync status is up-to-date\n"
            "\u2714 [ISTIO_ENVOY_CONFIG_STATUS] Istio envoy configs are healthy\n");
  EXPECT_FALSE(
      server_.GetObject("apps/v1", "Deployment", "istio-system", "istio-validation-deployment").ok());
  EXPECT_FALSE(server_.GetObject("v1", "ServiceAccount", "istio-system", "istio-system-validation-sa").ok());
  EXPECT_FALSE(server_.GetObject("v1", "Namespace", "", "gatekeeper-test-namespace").ok());
  EXPECT_FALSE(
      server_.GetObject("templates.gatekeeper.sh/v1beta1", "ConstraintTemplate", "", "gklabeltest").ok());
}

// The findings for scripts: name, status and description of each, in the
// order of the lines, and the failing objects' names where the probe has
// them; the exit status and the error line stay those of the text form.
TEST_F(HealthBinaryTest, CheckAndTestPrintTheReportAsJSONOrYAMLWithTheSameExitStatus) {
  SeedHealthyCluster();
  auto healthy = RunTarvex({"health", "check", "-o", "json", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(healthy.status, 0) << healthy.err;
  EXPECT_EQ(healthy.err, "");
  boost::system::error_code ec;
  auto doc = boost::json::parse(healthy.out, ec);
  ASSERT_FALSE(ec) << healthy.out;
  const auto& results = doc.at("results").as_array();
  std::string lines = testing::kHealthyClusterCheckOutput;
  ASSERT_EQ(results.size(), static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'))) << healthy.out;
  EXPECT_EQ(
      boost::json::serialize(results[0]),
      R"({"name":"CILIUM_OPERATOR_EXISTS","status":"Healthy","description":"The Cilium Operator is present"})");
  for (const auto& r : results) EXPECT_EQ(r.at("status"), "Healthy") << boost::json::serialize(r);

  ASSERT_TRUE(server_
                  .Seed(boost::json::parse(R"({"apiVersion":"v1","kind":"Node","metadata":{"name":"worker-9"},
                      "status":{"conditions":[{"type":"Ready","status":"False"}]}})"))
                  .ok());
  auto sick = RunTarvex({"health", "check", "--output=json", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(sick.status, 1);
  EXPECT_EQ(sick.err, "Error: health check was unsuccessful, check output for more details\n");
  doc = boost::json::parse(sick.out, ec);
  ASSERT_FALSE(ec) << sick.out;
  EXPECT_EQ(boost::json::serialize(doc.at("results").as_array()[3]),
            R"({"name":"NODE_READY","status":"Unhealthy","description":"Some of the nodes are unhealthy",)"
            R"("nodes":["worker-9"]})");

  auto yaml = RunTarvex({"health", "check", "-o", "yaml", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(yaml.status, 1);
  EXPECT_TRUE(
      yaml.out.starts_with("results:\n- name: CILIUM_OPERATOR_EXISTS\n  status: Healthy\n"
                           "  description: The Cilium Operator is present\n"))
      << yaml.out;
  EXPECT_NE(yaml.out.find("- name: NODE_READY\n  status: Unhealthy\n  description: Some of the nodes are "
                          "unhealthy\n  nodes:\n  - worker-9\n"),
            std::string::npos)
      << yaml.out;

  auto test = RunTarvex({"health", "test", "-o", "json", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(test.status, 0) << test.err;
  doc = boost::json::parse(test.out, ec);
  ASSERT_FALSE(ec) << test.out;
  EXPECT_EQ(doc.at("results").as_array().size(), 3u);
  EXPECT_EQ(doc.at("results").as_array()[0].at("name"), "GATEKEEPER_HEALTHY");

  auto bad = RunTarvex({"health", "check", "-o", "table", "--kubeconfig", kubeconfig_});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(
      bad.err.starts_with("Error: invalid argument \"table\" for \"-o, --output\" flag: output needs to "
                          "be one of [text,json,yaml]\n"))
      << bad.err;
}

}  // namespace
}  // namespace tarvex
