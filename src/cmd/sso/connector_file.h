#pragma once

#include <string>

#include "dex/connector.h"
#include "util/error.h"

namespace tarvex::cmd::sso {

// Reads a Dex connector from a YAML (or JSON) file; a leading "---" and
// comments are allowed. Fails with "failed to read from file %s: %w" or
// "could not unmarshall the connector file: %w".
util::Result<dex::Connector> connectorFromFile(const std::string& path);

}  // namespace tarvex::cmd::sso
