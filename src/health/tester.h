#pragma once

#include <string>

#include "health/report.h"

namespace tarvex::health {

// A probe that changes the cluster for a short while to prove that a
// component works, and removes what it created.
class Tester {
 public:
  virtual ~Tester() = default;
  virtual Report Test() = 0;
  // What a run of Test waits for, as the operator's waiting line names it
  // ("the Gatekeeper policy").
  virtual std::string WaitingFor() const { return "the health test"; }
};

}  // namespace tarvex::health
