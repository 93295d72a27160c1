#pragma once

// A test Kubernetes API server with a kubeconfig for it and a connection
// through our own client: the cluster most cluster-facing tests start from.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
  // Another connection to the server, whose waits run on `clock`.
  std::shared_ptr<kube::Client> ConnectOn(util::Clock& clock);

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
// Like the real one it runs after the deletion, so tests that look for what
// is left wait for it with Eventually.
kubeserver::Controller PodsGoWithTheirDeployment();

// Asks until condition holds or the limit has passed; true when it held.
// For what a controller does after the call under test returned.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace tarvex::testing
