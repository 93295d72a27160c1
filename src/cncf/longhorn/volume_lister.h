#pragma once

#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::cncf::longhorn {

// What the checker needs to know of one Longhorn volume.
struct Volume {
  std::string Name;
  // status.robustness: "healthy", "degraded", "faulted", "unknown", or empty
  // while not yet set.
  std::string Robustness;
};

// Lists Longhorn volumes (longhorn.io/v1beta1).
class VolumeLister {
 public:
  virtual ~VolumeLister() = default;
  virtual util::Result<std::vector<Volume>> ListVolumes(const std::string& ns) = 0;
};

}  // namespace tarvex::cncf::longhorn
