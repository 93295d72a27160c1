/*
 * Runs the checker made by NewForConfig against a test Kubernetes server, once with the volume
 * type registered and seeded and once without it. The fixture takes the connection settings from
 * its base class, and each test builds its own client from them.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>

#include "cncf/longhorn/client.h"
#include "kubeserver/kube_server.h"
#include "support/kube_cluster.h"

namespace tarvex::cncf::longhorn {
namespace {

kubeserver::ResourceType Kind(std::string group, std::string kind, std::string plural, bool namespaced) {
  return testing::CustomResource(std::move(group), "v1beta1", std::move(kind), std::move(plural), namespaced);
}

class LonghornClusterTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // connection_ would be used after a failed setup.
    if (HasFatalFailure()) return;
    config_ = connection_->RESTConfig();
  }

  kube::RestConfig config_;
};

TEST_F(LonghornClusterTest, ReportsTheVolumesOfLonghornSystemThatAreNotHealthy) {
  // The type is registered before objects of it are seeded; the other test leaves this out to make
  // the listing fail.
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
  // Of three volumes, pvc-a is healthy and pvc-c, though faulted, lies in another namespace, so
  // pvc-b alone is reported.
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"longhorn volume", "pvc-b is not healthy", health::StatusUnhealthy}));
}

TEST_F(LonghornClusterTest, WithoutLonghornTheListingFailureIsReported) {
  auto client = NewForConfig(config_);
  // Creating the client succeeds even without the volume type; the failure shows only in Check,
  // which makes the list request.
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
