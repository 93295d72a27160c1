#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>

#include "cncf/longhorn/client.h"
#include "kubeserver/kube_server.h"

namespace tarvex::cncf::longhorn {
namespace {

kubeserver::ResourceType Kind(std::string group, std::string kind, std::string plural, bool namespaced) {
  kubeserver::ResourceType t;
  t.group = std::move(group);
  t.version = "v1beta1";
  t.kind = std::move(kind);
  t.plural = std::move(plural);
  t.namespaced = namespaced;
  return t;
}

class LonghornClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    dir_ = std::filesystem::temp_directory_path() /
           ("longhorn-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(server_.WriteKubeconfig((dir_ / "kubeconfig").string()).ok());
    auto connection = kube::NewKubeClient((dir_ / "kubeconfig").string(), "");
    ASSERT_TRUE(connection.ok()) << connection.error().Message();
    config_ = (*connection)->RESTConfig();
  }
  void TearDown() override {
    server_.Stop();
    std::filesystem::remove_all(dir_);
  }

  kubeserver::KubeServer server_;
  std::filesystem::path dir_;
  kube::RestConfig config_;
};

TEST_F(LonghornClusterTest, ReportsTheVolumesOfLonghornSystemThatAreNotHealthy) {
  server_.RegisterResource(Kind("longhorn.io", "Volume", "volumes", true));
  ASSERT_TRUE(server_
                  .Seed(boost::json::parse(R"([
    {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"longhorn-system"}},
    {"apiVersion":"longhorn.io/v1beta1","kind":"Volume","metadata":{"name":"pvc-a","namespace":"longhorn-system"},
     "status":{"robustness":"healthy"}},
    {"apiVersion":"longhorn.io/v1beta1","kind":"Volume","metadata":{"name":"pvc-b","namespace":"longhorn-system"},
     "status":{"robustness":"degraded"}},
    {"apiVersion":"longhorn.io/v1beta1","kind":"Volume","metadata":{"name":"pvc-c","namespace":"default"},
     "status":{"robustness":"faulted"}}
  ])"))
                  .ok());
  auto client = NewForConfig(config_);
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto report = (*client)->Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"longhorn volume", "pvc-b is not healthy", health::StatusUnhealthy}));
}

TEST_F(LonghornClusterTest, WithoutLonghornTheListingFailureIsReported) {
  auto client = NewForConfig(config_);
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto report = (*client)->Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0].Status, health::StatusUnknown);
  EXPECT_TRUE(report.Results[0].Description.starts_with(
      "cannot list longhorn volumes in namespace longhorn-system: "))
      << report.Results[0].Description;
}

}  // namespace
}  // namespace tarvex::cncf::longhorn
