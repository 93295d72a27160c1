#include "health/status.h"

namespace tarvex::health {

std::string_view Marker(Status status) {
  switch (status) {
    case StatusHealthy:
      return "\u2714";
    case StatusWarning:
      return "\u26A0";
    case StatusUnhealthy:
    case StatusError:
      return "\u274C";
    default:
      return "";
  }
}

}  // namespace tarvex::health
