#pragma once

#include <memory>

#include "cncf/node/node_lister.h"
#include "health/checker.h"
#include "kube/client.h"

namespace tarvex::cncf::node {

// Checks that the cluster has nodes and that every node is ready.
class Client : public health::Checker {
 public:
  explicit Client(std::shared_ptr<NodeLister> client) : client_(std::move(client)) {}
  health::Report Check() override;
  // It reads the cluster through its own client only and holds nothing
  // another probe touches.
  bool RunsBesideOthers() const override { return true; }

 private:
  std::shared_ptr<NodeLister> client_;
};

// The node checker over the typed client of the Kubernetes connection.
std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection);

}  // namespace tarvex::cncf::node
