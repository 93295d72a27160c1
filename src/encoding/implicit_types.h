#pragma once

#include <string_view>

namespace tarvex::encoding {

// True when a plain (unquoted) scalar with this text would be read as
// something other than a text by a YAML 1.1 reader or a YAML 1.2 core-schema
// reader: a boolean, null, an integer, a float, a timestamp, or the merge
// and value keys "<<" and "=".
bool IsImplicitType(std::string_view text);

}  // namespace tarvex::encoding
