#include "health/report.h"

#include <ostream>

namespace tarvex::health {

void Report::Print(std::ostream& out) const {
  for (const Result& r : Results) {
    out << Marker(r.Status) << " [" << r.Name << "] " << r.Description << "\n";
  }
}

bool Report::IsSuccessful() const {
  for (const Result& r : Results) {
    if (r.Status != StatusHealthy) return false;
  }
  return true;
}

}  // namespace tarvex::health
