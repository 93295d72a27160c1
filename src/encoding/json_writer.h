#pragma once

#include <string>

#include "encoding/node.h"

namespace tarvex::encoding {

struct JSONOptions {
  int indent = 4;
  // Write "<", ">" and "&" inside strings as \u003c, \u003e and \u0026.
  bool escape_html = true;
};

// One JSON document followed by a line feed.
std::string ToJSON(const Node& node, const JSONOptions& options = {});

}  // namespace tarvex::encoding
