#include "health/report.h"

#include <ostream>

namespace tarvex::health {

void Report::Add(Result result, FailingObjects failing) {
  if (!failing.Empty()) {
    Failing.resize(Results.size());
    Failing.push_back(std::move(failing));
  }
  Results.push_back(std::move(result));
}

void Report::Append(const Report& other) {
  for (size_t i = 0; i < other.Results.size(); ++i) Add(other.Results[i], other.FailingOf(i));
}

const FailingObjects& Report::FailingOf(size_t i) const {
  static const FailingObjects kNone;
  return i < Failing.size() ? Failing[i] : kNone;
}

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
