#pragma once

#include "health/report.h"

namespace tarvex::health {

// A probe that only reads the cluster.
class Checker {
 public:
  virtual ~Checker() = default;
  virtual Report Check() = 0;
};

}  // namespace tarvex::health
