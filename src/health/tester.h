#pragma once

#include "health/report.h"

namespace tarvex::health {

// A probe that changes the cluster for a short while to prove that a
// component works, and removes what it created.
class Tester {
 public:
  virtual ~Tester() = default;
  virtual Report Test() = 0;
};

}  // namespace tarvex::health
