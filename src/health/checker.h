#pragma once

#include "health/report.h"

namespace tarvex::health {

// A probe that only reads the cluster.
class Checker {
 public:
  virtual ~Checker() = default;
  virtual Report Check() = 0;
  // Whether Check() may run at the same time as other probes' Check(): it
  // shares nothing with them but the Kubernetes connection, which is safe to
  // use from several threads. A probe that does not say so is run on its
  // own, after those that do.
  virtual bool RunsBesideOthers() const { return false; }
};

}  // namespace tarvex::health
