#pragma once

// Texts of records for structured debug entries, with connection strings,
// access, secret and account keys and the metering key left out.

#include <optional>
#include <string>

#include "apis/product.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

// "null" for absent settings.
std::string RawStorageView(const std::optional<config::RawExternalObjectStorage>& storage);
std::string ProductView(const apis::Product& product);

}  // namespace tarvex::catalog
