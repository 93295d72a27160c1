#pragma once

#include <memory>

#include "cncf/cilium/deployment_reader.h"
#include "health/checker.h"
#include "kube/client.h"

namespace tarvex::cncf::cilium {

// Checks that the Cilium operator deployment exists and its replicas are ready.
class Client : public health::Checker {
 public:
  explicit Client(std::shared_ptr<DeploymentReader> client) : client_(std::move(client)) {}
  health::Report Check() override;
  // It reads the cluster through its own client only and holds nothing
  // another probe touches.
  bool RunsBesideOthers() const override { return true; }

 private:
  std::shared_ptr<DeploymentReader> client_;
};

// The Cilium checker over the typed client of the Kubernetes connection.
std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection);

}  // namespace tarvex::cncf::cilium
