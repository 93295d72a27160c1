/*
 * Reports on the cluster's nodes in two stages: NODE_EXISTS says whether they could be listed and
 * are there, and NODE_READY is added only when there is at least one. The names of nodes that are
 * not ready travel beside the second result.
 */
#include "cncf/node/client.h"

#include <fmt/format.h>

namespace tarvex::cncf::node {

health::Report Client::Check() {
  health::Report report;
  auto nodes = client_->ListNodes();
  if (!nodes.ok()) {
    report.Add({"NODE_EXISTS", fmt::format("Failed to get nodes. Error: {}", nodes.error().Message()),
                health::StatusError});
    return report;
  }
  // Without this return, zero ready of zero nodes would compare equal below and be reported as all
  // ready.
  if (nodes->empty()) {
    report.Add({"NODE_EXISTS", "The nodes are missing", health::StatusUnhealthy});
    return report;
  }
  report.Add({"NODE_EXISTS", "The nodes are present", health::StatusHealthy});
  // The API reports at most one Ready condition per node, so counting
  // conditions counts ready nodes.
  size_t ready = 0;
  health::FailingObjects not_ready;
  for (const NodeInfo& n : *nodes) {
    size_t was = ready;
    for (const NodeCondition& c : n.Conditions) {
      if (c.Type == "Ready" && c.Status == "True") ++ready;
    }
    // An unchanged count means the node's Ready condition was absent or not "True".
    if (ready == was) not_ready.Nodes.push_back(n.Name);
  }
  if (ready == nodes->size()) {
    report.Add({"NODE_READY", "All the nodes are ready", health::StatusHealthy});
  } else {
    report.Add({"NODE_READY", "Some of the nodes are unhealthy", health::StatusUnhealthy},
               std::move(not_ready));
  }
  return report;
}

}  // namespace tarvex::cncf::node
