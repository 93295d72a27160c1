// The registry commands as an operator runs them: the built binary, a
// stand-in API server holding the registry's secrets, and a real Docker
// registry in each authentication set-up.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "registry/docker_registry.h"
#include "support/kube_cluster.h"
#include "support/run_binary.h"
#include "util/base64.h"

namespace tarvex {
namespace {

using testing::DockerRegistry;
using testing::RegistryAuth;
using testing::RunTarvex;

std::string authName(const ::testing::TestParamInfo<RegistryAuth>& info) {
  switch (info.param) {
    case RegistryAuth::BasicPlainHTTP:
      return "BasicPlainHTTP";
    case RegistryAuth::BasicHTTPS:
      return "BasicHTTPS";
    case RegistryAuth::Token:
      return "Token";
  }
  return "unknown";
}

class RegistryBinaryTest : public tarvex::testing::KubeClusterTest,
                           public ::testing::WithParamInterface<RegistryAuth> {
 protected:
  void SetUp() override {
    KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    tarvex::testing::RegistryOptions o;
    o.auth = GetParam();
    registry_ = std::make_unique<DockerRegistry>(o);
    auto started = registry_->Start();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    ca_file_ = dir_.Write("registry-ca.crt", registry_->CAPEM());
    ASSERT_TRUE(
        server_
            .Seed(boost::json::parse(R"([{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex"}},
                      {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex-infra"}}])"))
            .ok());
  }
  void SeedSecrets() {
    boost::json::object creds{{"apiVersion", "v1"}, {"kind", "Secret"}};
    creds["metadata"] = boost::json::object{{"name", "docker-registry-credentials"}, {"namespace", "tarvex"}};
    creds["data"] = boost::json::object{{"username", util::Base64Encode(registry_->Options().username)},
                                        {"password", util::Base64Encode(registry_->Options().password)}};
    ASSERT_TRUE(server_.Seed(creds).ok());
    // The node port of a cluster without a registry host name: localhost.
    boost::json::object config{{"apiVersion", "v1"}, {"kind", "Secret"}};
    config["metadata"] =
        boost::json::object{{"name", "service-cluster-configurations"}, {"namespace", "tarvex-infra"}};
    config["data"] = boost::json::object{
        {"REGISTRY_NODEPORT", util::Base64Encode(std::to_string(registry_->Port()) + "\n")}};
    ASSERT_TRUE(server_.Seed(config).ok());
  }
  void Push(const std::string& repo, const std::string& tag) {
    auto pushed = registry_->PushImage(repo, tag, repo + ":" + tag);
    ASSERT_TRUE(pushed.ok()) << pushed.error().Message();
  }
  tarvex::testing::RunResult Tarvex(std::vector<std::string> args) {
    args.insert(args.begin(), {"--kubeconfig", kubeconfig_});
    tarvex::testing::RunOptions o;
    // The test CA as the system's roots; no proxy between us and loopback.
    o.env = {{"SSL_CERT_FILE", ca_file_},
             {"HTTPS_PROXY", std::nullopt},
             {"https_proxy", std::nullopt},
             {"HTTP_PROXY", std::nullopt},
             {"http_proxy", std::nullopt}};
    o.timeout = std::chrono::seconds(60);
    return RunTarvex(args, o);
  }

  std::unique_ptr<DockerRegistry> registry_;
  std::string ca_file_;
};

TEST_P(RegistryBinaryTest, ListValidateAndCleanUpARelease) {
  SeedSecrets();
  Push("core/api", "1.0");
  Push("core/api", "1.1");
  Push("core/ui", "1.1");
  Push("thirdparty/db", "5");
  std::string manifest =
      dir_.Write("images.json", R"({"core":["core/api:1.1","core/ui:1.1"],"ondemand":["x:1"]})");

  auto listed = Tarvex({"registry", "list-tags", "--no-headers", "--log-level", "debug"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("core/api       1.0\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("thirdparty/db  5\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("registry client configuration: localhost:" + std::to_string(registry_->Port())),
            std::string::npos)
      << listed.err;
  EXPECT_EQ(listed.err.find(registry_->Options().password), std::string::npos) << listed.err;

  auto valid = Tarvex({"registry", "validate", "--manifest", manifest});
  EXPECT_EQ(valid.status, 0) << valid.err;
  EXPECT_EQ(valid.out, "yes\n");

  auto dry = Tarvex({"registry", "cleanup", "--manifest", manifest, "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "core/api:1.0 deleted (dry run)\n");

  auto cleaned = Tarvex({"registry", "cleanup", "--manifest", manifest});
  EXPECT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_EQ(cleaned.out, "core/api:1.0 deleted\n");
  EXPECT_EQ(*registry_->Tags("core/api"), std::vector<std::string>{"1.1"});
  EXPECT_EQ(*registry_->Tags("thirdparty/db"), std::vector<std::string>{"5"});

  std::string newer = dir_.Write("next.json", R"({"core":["core/api:2.0"]})");
  auto invalid = Tarvex({"registry", "validate", "--manifest", newer});
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.out, "no\n");
  EXPECT_EQ(invalid.err, "Error: validation failed\n");
}

INSTANTIATE_TEST_SUITE_P(Auth, RegistryBinaryTest,
                         ::testing::Values(RegistryAuth::BasicPlainHTTP, RegistryAuth::BasicHTTPS,
                                           RegistryAuth::Token),
                         authName);

// What the registry asks for does not matter when the cluster lacks the secret.
class RegistryBinaryNoSecretTest : public RegistryBinaryTest {};

TEST_P(RegistryBinaryNoSecretTest, MissingCredentialsSecretStopsWithTheFactorysError) {
  auto r = Tarvex({"registry", "list-tags"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "Error: could not get registry client: cannot load registry client: could not get credentials for "
      "docker registry: failed to get docker registry credentials: secrets \"docker-registry-credentials\" "
      "not found\n");
}

INSTANTIATE_TEST_SUITE_P(Auth, RegistryBinaryNoSecretTest, ::testing::Values(RegistryAuth::BasicPlainHTTP),
                         authName);

}  // namespace
}  // namespace tarvex
