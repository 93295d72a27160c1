#pragma once

// The steps that product creators share.

#include <optional>
#include <string>
#include <string_view>

#include "apis/product.h"
#include "apis/storage.h"
#include "config/raw_config.h"
#include "util/error.h"

namespace tarvex::catalog {

// How a product's object storage is made and logged.
struct StorageStep {
  std::string_view default_bucket;
  std::string_view merge_message;  // the debug entry's message
  std::string_view merge_field;    // "<log key>.externalObject"
};

// The product's settings merged over the file-wide ones, with the default
// bucket name where none is given, converted to the Manifest's record.
std::optional<apis::ExternalObjectStorage> CreateObjectStorage(
    const config::RawConfig& raw, const std::optional<config::RawExternalObjectStorage>& product_storage,
    const StorageStep& step);

// The debug entry that ends a creator: the record (without secrets) under
// log_key.
void LogCreated(std::string_view message, std::string_view log_key, const apis::Product& product);

// "\"name\"", as a %q verb prints a plain name.
std::string Quoted(std::string_view name);

// The handler's own record, or an error if the pipeline handed it another.
template <class Record>
util::Result<Record*> OwnRecord(apis::Product& product, std::string_view handler) {
  auto* record = dynamic_cast<Record*>(&product);
  if (record == nullptr) return util::Errorf("{} creator cannot fill a {} record", handler, product.Name());
  return record;
}

}  // namespace tarvex::catalog
