#include "secrets/docker_registry.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "kube/client.h"
#include "support/kube_cluster.h"
#include "util/base64.h"

namespace tarvex::secrets {
namespace {

class DockerRegistrySecretsTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SeedSecret(const std::string& ns, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& data) {
    boost::json::object values;
    for (const auto& [k, v] : data) values[k] = util::Base64Encode(v);
    boost::json::object secret{{"apiVersion", "v1"}, {"kind", "Secret"}, {"data", values}};
    secret["metadata"] = boost::json::object{{"name", name}, {"namespace", ns}};
    ASSERT_TRUE(server_
                    .Seed(boost::json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":")" +
                                             ns + R"("}})"))
                    .ok());
    auto seeded = server_.Seed(secret);
    ASSERT_TRUE(seeded.ok()) << seeded.error().Message();
  }
  const kube::TypedClient& typed() { return connection_->RESTClient(); }
};

TEST_F(DockerRegistrySecretsTest, CredentialsAreReadVerbatim) {
  SeedSecret("tarvex", "docker-registry-credentials", {{"username", "admin\n"}, {"password", " s3cret\n"}});
  auto creds = GetDockerRegistryCredentials(typed());
  ASSERT_TRUE(creds.ok()) << creds.error().Message();
  EXPECT_EQ(creds->Username, "admin\n");
  EXPECT_EQ(creds->Password, " s3cret\n");
}

TEST_F(DockerRegistrySecretsTest, MissingCredentialsSecretOrKeyAreNamed) {
  auto missing = GetDockerRegistryCredentials(typed());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(),
            "failed to get docker registry credentials: secrets \"docker-registry-credentials\" not found");

  SeedSecret("tarvex", "docker-registry-credentials", {{"password", "p"}});
  auto no_user = GetDockerRegistryCredentials(typed());
  ASSERT_FALSE(no_user.ok());
  EXPECT_EQ(no_user.error().Message(),
            "expected key \"username\" not found in secret \"docker-registry-credentials\"");
}

TEST_F(DockerRegistrySecretsTest, ClusterConfigValuesAreTrimmedAndMissingOnesNamed) {
  auto no_secret = GetDockerRegistryFqdn(typed());
  ASSERT_FALSE(no_secret.ok());
  // The same words for every key, the host name included.
  EXPECT_EQ(no_secret.error().Message(),
            "failed to get docker registry port: secrets \"service-cluster-configurations\" not found");

  SeedSecret("tarvex-infra", "service-cluster-configurations", {{"REGISTRY_NODEPORT", " 30500\n"}});
  auto port = GetDockerRegistryPort(typed());
  ASSERT_TRUE(port.ok()) << port.error().Message();
  EXPECT_EQ(*port, "30500");
  auto fqdn = GetDockerRegistryFqdn(typed());
  ASSERT_FALSE(fqdn.ok());
  EXPECT_EQ(fqdn.error().Message(),
            "expected key \"REGISTRY_FQDN\" not found in secret \"service-cluster-configurations\"");
}

}  // namespace
}  // namespace tarvex::secrets
