#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The "platform" product: one connection string per sub-service, and object storage.
class PlatformHandler : public extensions::Creator, public extensions::ValuesWriter {
 public:
  util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const override;
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& manifest) const override;
};

}  // namespace tarvex::catalog
