#pragma once

#include <string_view>

#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::encoding {

// Parses one JSON document into a tree, as ParseJSONValue reads it
// (json_syntax.h). Integers that fit in 64 bits become Int nodes, other
// numbers Float nodes; objects keep their key order, a key given twice in
// the place of its first occurrence.
util::Result<Node> ParseJSON(std::string_view text);

}  // namespace tarvex::encoding
