#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The "pell_center" product has no settings: its writer only switches its
// application on.
class PellCenterHandler : public extensions::ValuesWriter {
 public:
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& manifest) const override;
};

}  // namespace tarvex::catalog
