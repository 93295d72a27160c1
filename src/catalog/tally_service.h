#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The "tallyservice" product: connection string and object storage.
class TallyServiceHandler : public extensions::Creator, public extensions::ValuesWriter {
 public:
  util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const override;
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& manifest) const override;
};

}  // namespace tarvex::catalog
