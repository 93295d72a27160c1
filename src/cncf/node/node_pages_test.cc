#include "cncf/node/node_pages.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "kube/api_error.h"
#include "kubeserver/kube_server.h"
#include "support/kube_cluster.h"

namespace tarvex::cncf::node {
namespace {

namespace json = boost::json;

class NodePagesTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    json::array nodes;
    for (int i = 0; i < 1100; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "n-%04d", i);
      std::string ready = i == 777 ? "False" : "True";
      nodes.push_back(json::parse(std::string(R"({"apiVersion":"v1","kind":"Node","metadata":{"name":")") +
                                  name +
                                  R"("},"status":{"conditions":[{"type":"DiskPressure","status":"False"},)" +
                                  R"({"type":"Ready","status":")" + ready + R"("}]}})"));
    }
    ASSERT_TRUE(server_.Seed(json::value(std::move(nodes))).ok());
    server_.ClearRequests();
  }

  std::vector<std::string> NodeRequests() {
    std::vector<std::string> out;
    for (const auto& r : server_.Requests()) {
      if (r.target.starts_with("/api/v1/nodes")) out.push_back(r.target + " " + std::to_string(r.status));
    }
    return out;
  }

  static void ExpectEveryNodeInOrder(const std::vector<NodeInfo>& nodes) {
    ASSERT_EQ(nodes.size(), 1100u);
    for (size_t i = 0; i < nodes.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "n-%04zu", i);
      ASSERT_EQ(nodes[i].Name, name);
      ASSERT_EQ(nodes[i].Conditions.size(), 1u) << name;
      EXPECT_EQ(nodes[i].Conditions[0].Status, i == 777 ? "False" : "True") << name;
    }
  }
};

TEST_F(NodePagesTest, EveryPageIsAskedForWithThePreviousPagesToken) {
  auto nodes = ListNodePages(connection_->RESTClient().Nodes());
  ASSERT_TRUE(nodes.ok()) << nodes.error().Message();
  ExpectEveryNodeInOrder(*nodes);
  auto requests = NodeRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], "/api/v1/nodes?limit=500 200");
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_TRUE(requests[i].starts_with("/api/v1/nodes?limit=500&continue=")) << requests[i];
    EXPECT_TRUE(requests[i].ends_with(" 200")) << requests[i];
  }
  EXPECT_NE(requests[1], requests[2]);
}

TEST_F(NodePagesTest, AnExpiredTokenListsEverythingAgainInOnePage) {
  kubeserver::Fault pass;
  pass.method = "GET";
  pass.path_prefix = "/api/v1/nodes";
  pass.times = 1;
  kubeserver::Fault gone = pass;
  gone.status = 410;
  gone.message = "too old resource version";
  server_.AddFault(pass);
  server_.AddFault(gone);
  auto nodes = ListNodePages(connection_->RESTClient().Nodes());
  ASSERT_TRUE(nodes.ok()) << nodes.error().Message();
  ExpectEveryNodeInOrder(*nodes);  // the first page is not counted twice
  auto requests = NodeRequests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_TRUE(requests[1].ends_with(" 410")) << requests[1];
  EXPECT_EQ(requests.back(), "/api/v1/nodes 200");
}

TEST_F(NodePagesTest, AFailedPageFailsTheListing) {
  struct Case {
    int skip;  // pages served before the failure
    int status;
    std::string message;
  } cases[] = {
      {0, 403, "nodes is forbidden"},
      {1, 500, "etcd leader changed"},
      {2, 403, "nodes is forbidden"},
  };
  for (const Case& c : cases) {
    server_.ClearFaults();
    kubeserver::Fault pass;
    pass.method = "GET";
    pass.path_prefix = "/api/v1/nodes";
    pass.times = c.skip;
    kubeserver::Fault fail = pass;
    fail.status = c.status;
    fail.message = c.message;
    fail.times = -1;
    if (c.skip > 0) server_.AddFault(pass);
    server_.AddFault(fail);
    auto nodes = ListNodePages(connection_->RESTClient().Nodes());
    ASSERT_FALSE(nodes.ok()) << c.skip;
    EXPECT_EQ(nodes.error().Message(), c.message);
    EXPECT_EQ(kube::AsAPIError(nodes.error())->Code(), c.status);
  }
}

}  // namespace
}  // namespace tarvex::cncf::node
