#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The "cogcenter" product, which may run against an external ("standalone")
// Tandrel: creator, raw validator of the standalone settings, values writer,
// and the updater that refuses adding or removing that external
// configuration on a live installation.
class CogCenterHandler : public extensions::Creator,
                         public extensions::RawValidator,
                         public extensions::ValuesWriter,
                         public extensions::Updater {
 public:
  util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const override;
  extensions::ErrorList ValidateRawConfig(const config::RawConfig& raw) const override;
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& manifest) const override;
  extensions::ErrorList ValidateUpdate(const apis::Product& desired,
                                       const apis::Product& live) const override;
};

}  // namespace tarvex::catalog
