#pragma once

#include <cstddef>
#include <string_view>

namespace tarvex::util {

// The number of characters (UTF-8 code points) in text, which is what an
// aligned column counts.
size_t DisplayWidth(std::string_view text);

}  // namespace tarvex::util
