#include "secrets/registry_url.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>

#include "kube/client.h"
#include "kubeserver/kube_server.h"
#include "support/kube_cluster.h"

namespace tarvex::secrets {
namespace {

TEST(RegistryFromImageTest, KeepsWhatComesBeforeThePilotImageWithoutSlashes) {
  struct Case {
    std::string image;
    std::optional<std::string> want;
  } cases[] = {
      {"registry.local:30500/rancher/mirrored-istio-pilot:1.20.3", "registry.local:30500"},
      {"//registry.local:30500//rancher/mirrored-istio-pilot:1.20.3", "registry.local:30500"},
      {"rancher/mirrored-istio-pilot:1.20.3", ""},
      {"docker.io/istio/pilot:1.20.3", std::nullopt},
      {"reg:5000/mirror/rancher/mirrored-istio-pilot:1.2", "reg:5000/mirror"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryFromImage(c.image), c.want) << c.image;
}

class RegistryURLTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_
                    .Seed(boost::json::parse(R"({"apiVersion":"v1","kind":"Namespace",
        "metadata":{"name":"istio-system"}})"))
                    .ok());
  }
  void SeedIstiod(const std::string& containers) {
    ASSERT_TRUE(server_
                    .Seed(boost::json::parse(R"({"apiVersion":"apps/v1","kind":"Deployment",
        "metadata":{"name":"istiod","namespace":"istio-system"},
        "spec":{"template":{"spec":{"containers":)" +
                                             containers + "}}}}"))
                    .ok());
  }
};

TEST_F(RegistryURLTest, FirstContainerWithThePilotImageGivesTheRegistry) {
  SeedIstiod(R"([{"name":"sidecar","image":"other.local/proxy:1"},
                 {"name":"discovery","image":"registry.local:30500/rancher/mirrored-istio-pilot:1.20.3"},
                 {"name":"later","image":"second.local/rancher/mirrored-istio-pilot:1.20.3"}])");
  auto url = GetRegistryURL(connection_->RESTClient());
  ASSERT_TRUE(url.ok()) << url.error().Message();
  EXPECT_EQ(*url, "registry.local:30500");
}

TEST_F(RegistryURLTest, ImagesWithoutThePilotImageGiveNothing) {
  SeedIstiod(R"([{"name":"discovery","image":"docker.io/istio/pilot:1.20.3"}])");
  auto url = GetRegistryURL(connection_->RESTClient());
  ASSERT_TRUE(url.ok()) << url.error().Message();
  EXPECT_EQ(*url, "");
}

TEST_F(RegistryURLTest, MissingDeploymentOrContainersAreErrors) {
  auto missing = GetRegistryURL(connection_->RESTClient());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      missing.error().Message(),
      "cannot get deployment istiod from namespace istio-system: deployments.apps \"istiod\" not found");
  SeedIstiod("[]");
  auto empty = GetRegistryURL(connection_->RESTClient());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().Message(), "returned empty container list for deployment istiod");
}

}  // namespace
}  // namespace tarvex::secrets
