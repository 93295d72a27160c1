#pragma once

#include <string_view>

#include "config/raw_config.h"
#include "util/error.h"

namespace tarvex::config {

// Decodes one configuration file's JSON text into a new record. Any failure
// is "failed to unmarshall data: %w"; a top-level null gives an empty record.
util::Result<RawConfig> DecodeRawConfig(std::string_view text);

}  // namespace tarvex::config
