#pragma once

#include <string>

#include "health/status.h"

namespace tarvex::health {

// One finding of a probe.
struct Result {
  // What was probed, e.g. "NODE_READY".
  std::string Name;
  // One sentence for the operator.
  std::string Description;
  health::Status Status = StatusUnknown;

  bool operator==(const Result&) const = default;
};

}  // namespace tarvex::health
