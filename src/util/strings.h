#pragma once

#include <string_view>

namespace tarvex::util {

// Equal under ASCII case folding, as keys of our documents are compared.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace tarvex::util
