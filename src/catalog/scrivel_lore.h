#pragma once

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The "scrivellore" product: a .NET and an ODBC connection string, object storage and CJK OCR.
class ScrivelLoreHandler : public extensions::Creator, public extensions::ValuesWriter {
 public:
  util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const override;
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& manifest) const override;
};

}  // namespace tarvex::catalog
