#pragma once

#include <string>

namespace tarvex::factory {

// Filled by the global --kubeconfig and --context flags; read when a client
// is first built, after the command line was parsed.
struct Options {
  std::string KubeConfigPath;
  std::string KubeContext;
};

// Hands out the clients that talk to the cluster, each built on first
// request and kept for the rest of the process.
class Factory {
 public:
  virtual ~Factory() = default;
};

}  // namespace tarvex::factory
