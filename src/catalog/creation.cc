#include "catalog/creation.h"

#include "catalog/log_views.h"
#include "config/merge.h"
#include "log/logger.h"

namespace tarvex::catalog {

std::optional<apis::ExternalObjectStorage> CreateObjectStorage(
    const config::RawConfig& raw, const std::optional<config::RawExternalObjectStorage>& product_storage,
    const StorageStep& step) {
  if (log::Enabled(log::Level::Debug)) {
    log::Debug(step.merge_message, {{"externalObject", RawStorageView(raw.ExternalObjectStorage)},
                                    {std::string(step.merge_field), RawStorageView(product_storage)}});
  }
  auto merged = config::MergeRawObjectStorageConfig(raw.ExternalObjectStorage, product_storage);
  if (merged.has_value() && merged->BucketName.empty()) merged->BucketName = std::string(step.default_bucket);
  return apis::FromRaw(merged);
}

void LogCreated(std::string_view message, std::string_view log_key, const apis::Product& product) {
  if (!log::Enabled(log::Level::Debug)) return;
  log::Debug(message, {{std::string(log_key), ProductView(product)}});
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace tarvex::catalog
