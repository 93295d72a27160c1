#pragma once

#include <string>

#include "encoding/node.h"

namespace tarvex::encoding {

struct JSONOptions {
  // Blanks per level; 0 writes the compact one-line form.
  int indent = 4;
  // Write "<", ">" and "&" inside strings as \u003c, \u003e and \u0026.
  bool escape_html = true;
};

// One JSON document followed by a line feed. Floats print as Go prints
// them (shortest text that reads back the same); infinities and NaN, which
// JSON cannot hold, print as null.
std::string ToJSON(const Node& node, const JSONOptions& options = {});

}  // namespace tarvex::encoding
