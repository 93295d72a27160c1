#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// Registered as "object-store": the file-wide storage type must be s3 or
// azure (in any case).
class StorageValidator : public extensions::RawValidator {
 public:
  extensions::ErrorList ValidateRawConfig(const config::RawConfig& raw) const override;
};

}  // namespace tarvex::catalog
