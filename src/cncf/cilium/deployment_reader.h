#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/error.h"

namespace tarvex::cncf::cilium {

// The replica counts of a deployment: desired (spec) and ready (status).
struct DeploymentReplicas {
  int64_t Desired = 1;
  int64_t Ready = 0;
};

// Reads one deployment.
class DeploymentReader {
 public:
  virtual ~DeploymentReader() = default;
  // The deployment's replica counts, nullopt when the cluster says it does
  // not exist, or the error of the read.
  virtual util::Result<std::optional<DeploymentReplicas>> GetDeployment(const std::string& ns,
                                                                        const std::string& name) = 0;
};

}  // namespace tarvex::cncf::cilium
