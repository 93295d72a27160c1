#include "catalog/storage_validator.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/raw_config.h"
#include "log/logger.h"

namespace tarvex::catalog {

extensions::ErrorList StorageValidator::ValidateRawConfig(const config::RawConfig& raw) const {
  log::Debug("applying storage - raw config validator");
  extensions::ErrorList errors;
  if (!raw.ExternalObjectStorage.has_value() || !raw.ExternalObjectStorage->StorageType.has_value())
    return errors;
  const std::string& type = *raw.ExternalObjectStorage->StorageType;
  std::string lower = type;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower != "s3" && lower != "azure") errors.push_back(util::Errorf("unknown storage type {}", type));
  return errors;
}

}  // namespace tarvex::catalog
