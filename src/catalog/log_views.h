#pragma once

// Texts of records for structured debug entries, with connection strings,
// access, secret and account keys and the metering key left out.

#include <optional>
#include <string>
#include <string_view>

#include "apis/product.h"
#include "config/raw_config.h"

namespace tarvex::encoding {
class Node;
}

namespace tarvex::catalog {

// "null" for absent settings.
std::string RawStorageView(const std::optional<config::RawExternalObjectStorage>& storage);
std::string ProductView(const apis::Product& product);
// A live application's Helm values text as compact JSON, without the keys
// that name connection strings, keys, tokens, secrets or passwords; "null"
// when the text is not YAML.
std::string ValuesView(std::string_view helm_values);
// The same for values already read as a tree (null gives "null").
std::string ValuesView(const encoding::Node& values);

}  // namespace tarvex::catalog
