#pragma once

#include <string>
#include <string_view>

#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::encoding {

// Parses the first YAML document of text into a tree, resolving plain
// scalars as a YAML 1.1 reader does: null and ~ (and an empty value) to
// null; true/false, yes/no, on/off, y/n in their three spellings to
// booleans; decimal, 0x, 0o, 0b and 0-prefixed octal integers (with "_"
// separators) to Int; decimal floats and .inf/.nan to Float; everything else,
// and every quoted scalar or one tagged !!str, to a text. Timestamps stay
// texts as written. A text without any document gives null.
util::Result<Node> ParseYAML(std::string_view text);

// The first YAML document of text as compact JSON (a JSON document is also
// YAML and comes back unchanged in meaning).
util::Result<std::string> YAMLToJSON(std::string_view text);

}  // namespace tarvex::encoding
