#pragma once

// The one JSON reader of the program's own files (the configuration file, the
// dependency graph, the connector file's JSON form): it reads as Go's
// encoding/json does, so that a file means here what it means to the suite's
// other tools.

#include <boost/json/value.hpp>
#include <string_view>

#include "util/error.h"

namespace tarvex::encoding {

// Go's limit on nested arrays and objects.
inline constexpr int kMaxJSONDepth = 10000;

// Parses one complete JSON document. Invalid UTF-8 and lone surrogate
// escapes inside strings become U+FFFD. Integers that fit in 64 bits become
// int64 (or uint64) values, other numbers doubles. Of a key given twice in an
// object, two objects are merged (Go decodes both into the same record); a
// later null or a later value of the same kind replaces the earlier one;
// otherwise the earlier value stays, so that a decoder expecting the later
// value's type still reports the earlier one, as Go does. A syntax error
// names its place: "syntax error at line 3, column 7: invalid character '}'
// looking for beginning of value".
util::Result<boost::json::value> ParseJSONValue(std::string_view text);

}  // namespace tarvex::encoding
