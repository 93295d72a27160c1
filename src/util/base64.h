#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::util {

// Standard Base64 (RFC 4648 alphabet, with padding).
std::string Base64Encode(std::string_view data);

// Strict standard Base64 with padding; carriage returns and line feeds are
// skipped wherever they appear.
util::Result<std::string> Base64Decode(std::string_view text);

}  // namespace tarvex::util
