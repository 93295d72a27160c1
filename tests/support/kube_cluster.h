#pragma once

// A test Kubernetes API server with a kubeconfig for it and a connection
// through our own client: the cluster most cluster-facing tests start from.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kube/client.h"
#include "kubeserver/kube_server.h"
#include "support/run_binary.h"

namespace tarvex::testing {

class KubeClusterTest : public ::testing::Test {
 protected:
  // Starts the server, writes its kubeconfig and connects.
  void SetUp() override;
  void TearDown() override;

  kubeserver::KubeServer server_;
  TempDir dir_;
  std::string kubeconfig_;  // the admin's kubeconfig, in dir_
  std::shared_ptr<kube::Client> connection_;
};

// A custom resource kind to register with the server.
kubeserver::ResourceType CustomResource(std::string group, std::string version, std::string kind,
                                        std::string plural, bool namespaced);

// A refusal as an admission webhook or a quota gives it.
kubeserver::ApiStatus Forbidden(std::string message);

// The garbage collector's part: pods owned by a deleted Deployment go with it.
kubeserver::Controller PodsGoWithTheirDeployment();

}  // namespace tarvex::testing
