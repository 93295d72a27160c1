#pragma once

#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::cncf::node {

struct NodeCondition {
  std::string Type;
  std::string Status;
};

// What the node checker needs to know of one node.
struct NodeInfo {
  std::string Name;
  std::vector<NodeCondition> Conditions;
};

// Reads the nodes of the cluster.
class NodeLister {
 public:
  virtual ~NodeLister() = default;
  // All nodes, without a selector.
  virtual util::Result<std::vector<NodeInfo>> ListNodes() = 0;
};

}  // namespace tarvex::cncf::node
