#pragma once

#include <cstdint>
#include <string_view>

namespace tarvex::health {

// The verdict of one finding. Only StatusHealthy counts as success; values
// outside the named ones are legal and print no marker.
enum Status : int64_t {
  StatusUnknown = 0,
  StatusHealthy = 1,
  StatusWarning = 2,
  StatusUnhealthy = 3,
  StatusError = 4,
};

// The marker printed in front of a finding: "✔", "⚠", "❌", or empty.
std::string_view Marker(Status status);

}  // namespace tarvex::health
