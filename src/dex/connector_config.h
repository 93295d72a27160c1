#pragma once

#include <string>

#include "dex/connector_schema.h"
#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::dex {

// The configuration record of one connector type: every key that Dex
// defines for the type, in Dex's order, each holding its value or its empty
// value (""/false/0, null for unset lists, maps and optional values, an
// empty record for a nested record).
class ConnectorConfig {
 public:
  // No type; writes as null.
  ConnectorConfig() = default;

  // The empty record of schema.
  explicit ConnectorConfig(const ConnectorSchema& schema);

  // Decodes value (a JSON object, or null which changes nothing) into the
  // record as Go's encoding/json would: keys matched exactly or else without
  // regard to case, unknown keys ignored, a later key overriding an earlier
  // one, a value of the wrong kind refused.
  util::Status Decode(const encoding::Node& value);

  const ConnectorSchema* Schema() const { return schema_; }
  // The record as written.
  const encoding::Node& Values() const { return values_; }
  // The value at a dotted path of keys ("userSearch.baseDN"), or nullptr.
  const encoding::Node* Get(std::string_view path) const;

 private:
  const ConnectorSchema* schema_ = nullptr;
  encoding::Node values_;
};

}  // namespace tarvex::dex
