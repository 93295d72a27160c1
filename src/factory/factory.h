#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "util/error.h"

// The clients are only named here: a command includes the header of the
// client it talks to, so that `version` and `sso` compile without kube's,
// Boost.JSON's or the registry's headers. The backup client's header is
// light (standard headers only) and carries the option type its builder takes.
namespace tarvex::argo {
class Interface;
}
namespace tarvex::kube {
class Interface;
}
namespace tarvex::cncf::longhorn {
class Interface;
}
namespace tarvex::cncf::registry {
class OCIClient;
}

namespace tarvex::util {
class Clock;
}

namespace tarvex::factory {

// Filled by the global --kubeconfig and --context flags; read when a client
// is first built, after the command line was parsed.
struct Options {
  std::string KubeConfigPath;
  std::string KubeContext;
  // What the clients' waits and timers run on; nullptr: the system clock.
  util::Clock* Clock = nullptr;
  // Bounds each step of every request (kube::RestConfig::Timeout); zero: the
  // transport's own bounds. Set for shell completion, which must answer soon.
  std::chrono::milliseconds RequestTimeout{0};
};

// Hands out the clients that talk to the cluster, each built on first
// request and kept for the rest of the process. A failure is an error whose
// detail is a LoadError (factory/load_error.h).
class Factory {
 public:
  virtual ~Factory() = default;

  // The Argo CD client.
  virtual util::Result<std::shared_ptr<argo::Interface>> ArgoClient() = 0;
  // The backup client; options count only when it is first built.
  virtual util::Result<std::shared_ptr<backup::Interface>> BackupClient(
      const std::vector<backup::Option>& options) = 0;
  // The Kubernetes connection.
  virtual util::Result<std::shared_ptr<kube::Interface>> KubeClient() = 0;
  // The Longhorn checker.
  virtual util::Result<std::shared_ptr<cncf::longhorn::Interface>> LonghornClient() = 0;
  // The client of the cluster's own image registry.
  virtual util::Result<std::shared_ptr<cncf::registry::OCIClient>> RegistryClient() = 0;

  // The clock of the commands' own waits; the clients' clock.
  virtual util::Clock& Clock();
};

}  // namespace tarvex::factory
