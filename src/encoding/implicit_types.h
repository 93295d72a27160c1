#pragma once

#include <string_view>

namespace tarvex::encoding {

// True when a plain (unquoted) scalar with this text would be read as
// something other than a text by a YAML 1.1 reader, a YAML 1.2 core-schema
// reader, the Go YAML readers of the peers (which drop "_" from numbers and
// know 0X1F) or ParseYAML: a boolean, null, an integer, a float, a
// timestamp, or the merge and value keys "<<" and "=". The boolean and null
// words are matched in every mixture of case.
bool IsImplicitType(std::string_view text);

}  // namespace tarvex::encoding
