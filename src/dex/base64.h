#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::dex {

// Standard Base64 with padding, as Dex reads and writes its byte fields
// (rootCAData, caData). Decoding skips line breaks and refuses anything else
// that is not of the alphabet, naming the offset of the first bad byte.
std::string Base64Encode(std::string_view bytes);
util::Result<std::string> Base64Decode(std::string_view text);

}  // namespace tarvex::dex
