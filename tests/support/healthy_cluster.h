#pragma once

// A healthy cluster on the test API server, as the health commands see one.

#include <string>

#include "kubeserver/kube_server.h"

namespace tarvex::testing {

struct HealthyClusterOptions {
  // Pods of Deployments turn Running; false leaves them Pending.
  bool podsRun = true;
  // A JSON array of more objects, seeded before any controller runs.
  std::string more = "[]";
};

// Two ready nodes, a ready Cilium operator, two etcd members that answer
// healthy, istiod 1.20.3 with a ready pod and istioctl answers that are
// clean, a Deployment controller, the garbage collector's part, and
// Gatekeeper's kinds with its admission check for the test namespace.
void SeedHealthyCluster(kubeserver::KubeServer& server, const HealthyClusterOptions& options = {});

// What `health check` prints on that cluster: every finding passes, the etcd
// one once for each member.
extern const char* const kHealthyClusterCheckOutput;

}  // namespace tarvex::testing
