#pragma once

#include <string>
#include <string_view>

#include "dex/connector_config.h"
#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::dex {

// One identity-provider connector of Dex's configuration.
struct Connector {
  std::string Type;  // the Dex connector type
  std::string Name;  // display name
  std::string ID;    // connector identifier
  ConnectorConfig Config;
};

// Reads a connector from JSON: "type", "name", "id" and "config" (other keys
// ignored, keys matched without regard to case), with "config" decoded into
// the record of the type. Fails with "parse connector: ..." on bad JSON,
// "unknown connector type %q" for a type Dex does not define (matched
// exactly) and "parse connector config: ..." for a "config" of the wrong
// shape. Nothing is filled on failure.
util::Result<Connector> ReadConnectorJSON(std::string_view json);

// The same from a JSON document already read into a tree.
util::Result<Connector> ReadConnector(const encoding::Node& doc);

// "type", "name", "id", "config" with every key of the record.
encoding::Node ToNode(const Connector& connector);

}  // namespace tarvex::dex
