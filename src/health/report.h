#pragma once

#include <iosfwd>
#include <vector>

#include "health/result.h"

namespace tarvex::health {

// The findings of one or more probes in the order they were made; nothing
// sorts them.
struct Report {
  std::vector<Result> Results;

  void Add(Result result) { Results.push_back(std::move(result)); }
  void Append(const Report& other) {
    Results.insert(Results.end(), other.Results.begin(), other.Results.end());
  }

  // One line per finding: "<marker> [<name>] <description>\n". Write errors
  // are ignored.
  void Print(std::ostream& out) const;
  // True when every finding is healthy; an empty report is.
  bool IsSuccessful() const;
};

}  // namespace tarvex::health
