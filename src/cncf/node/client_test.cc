/*
 * Feeds the node checker fixed node lists or an error and compares the results: one when nodes are
 * missing or cannot be listed, two when there are nodes to judge.
 */
#include "cncf/node/client.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::node {
namespace {

// A set fail wins over nodes, so a test sets one or the other; with neither, the list is empty.
class FakeNodes : public NodeLister {
 public:
  std::vector<NodeInfo> nodes;
  std::optional<util::Error> fail;
  util::Result<std::vector<NodeInfo>> ListNodes() override {
    if (fail) return *fail;
    return nodes;
  }
};

NodeInfo Node(std::string name, std::vector<NodeCondition> conditions) {
  return {std::move(name), std::move(conditions)};
}

TEST(NodeClientTest, AllReadyNodesGivePresentAndReady) {
  auto fake = std::make_shared<FakeNodes>();
  // Node a also carries a condition with status False, which must not count against it: only Ready
  // is looked at.
  fake->nodes = {Node("a", {{"MemoryPressure", "False"}, {"Ready", "True"}}), Node("b", {{"Ready", "True"}})};
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 2u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"NODE_EXISTS", "The nodes are present", health::StatusHealthy}));
  EXPECT_EQ(report.Results[1],
            (health::Result{"NODE_READY", "All the nodes are ready", health::StatusHealthy}));
}

TEST(NodeClientTest, OneOfThreeNodesNotReadyIsUnhealthy) {
  // The ways node b can be not ready: no conditions, Ready False or Unknown, and two spellings
  // that differ in case, since type and status are compared exactly. Each leaves two ready nodes
  // of three.
  for (std::vector<NodeCondition> bad : {std::vector<NodeCondition>{},
                                         {{"Ready", "False"}},
                                         {{"Ready", "Unknown"}},
                                         {{"ready", "True"}},
                                         {{"Ready", "true"}}}) {
    auto fake = std::make_shared<FakeNodes>();
    fake->nodes = {Node("a", {{"Ready", "True"}}), Node("b", bad), Node("c", {{"Ready", "True"}})};
    auto report = Client(fake).Check();
    ASSERT_EQ(report.Results.size(), 2u);
    EXPECT_EQ(report.Results[0].Description, "The nodes are present");
    EXPECT_EQ(report.Results[1],
              (health::Result{"NODE_READY", "Some of the nodes are unhealthy", health::StatusUnhealthy}));
  }
}

TEST(NodeClientTest, NoNodesGiveOneMissingResult) {
  auto fake = std::make_shared<FakeNodes>();
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"NODE_EXISTS", "The nodes are missing", health::StatusUnhealthy}));
}

TEST(NodeClientTest, ListingFailureCarriesTheErrorText) {
  auto fake = std::make_shared<FakeNodes>();
  fake->fail = util::Error::New("nodes is forbidden: User \"x\" cannot list resource \"nodes\"");
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  // The lister's text is passed on in full after the fixed prefix, and the status is error rather
  // than unhealthy, since nothing was learned about the nodes.
  EXPECT_EQ(report.Results[0],
            (health::Result{
                "NODE_EXISTS",
                "Failed to get nodes. Error: nodes is forbidden: User \"x\" cannot list resource \"nodes\"",
                health::StatusError}));
}

}  // namespace
}  // namespace tarvex::cncf::node
