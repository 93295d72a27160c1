#pragma once

#include "dex/config.h"
#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::dex {

// Reads a Dex server configuration (as JSON or YAML read into a tree) back
// into a Config: keys matched exactly or else without regard to case,
// unknown keys ignored, values of the wrong kind refused with
// "cannot unmarshal %s into field %s of type %s". Connectors are read as
// ReadConnector reads them.
util::Result<Config> ReadConfig(const encoding::Node& doc);

}  // namespace tarvex::dex
