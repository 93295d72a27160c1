#pragma once

#include "health/report.h"

namespace tarvex::cncf::longhorn {

// The Longhorn checker as the client factory hands it out.
class Interface {
 public:
  virtual ~Interface() = default;
  virtual health::Report Check() = 0;
};

}  // namespace tarvex::cncf::longhorn
