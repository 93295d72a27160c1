#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The "fsdrovlings" product: its connection string and chart values.
class FsDrovlingsHandler : public extensions::Creator, public extensions::ValuesWriter {
 public:
  util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const override;
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& manifest) const override;
};

}  // namespace tarvex::catalog
