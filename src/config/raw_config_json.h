#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/raw_config.h"
#include "util/error.h"

namespace tarvex::config {

// Decodes one configuration file's JSON text into a new record. Any failure
// is "failed to unmarshall data: %w"; a top-level null gives an empty record.
// Keys no record knows are ignored; when unknownKeys is given, their paths
// are appended to it in document order ("tandrel.sql_conection_string", the
// unknown key as the file spells it).
util::Result<RawConfig> DecodeRawConfig(std::string_view text,
                                        std::vector<std::string>* unknownKeys = nullptr);

}  // namespace tarvex::config
