#pragma once

#include <string_view>

#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::encoding {

// Parses one JSON document into a tree. Integers that fit in 64 bits become
// Int nodes, other numbers Float nodes; objects keep their key order, and a
// key given twice keeps its last value in the place of the first.
util::Result<Node> ParseJSON(std::string_view text);

}  // namespace tarvex::encoding
