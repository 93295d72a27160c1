#pragma once

#include <string>

#include "encoding/node.h"

namespace tarvex::encoding {

struct YAMLOptions {
  // Sort the keys of every mapping by byte order (otherwise insertion order).
  bool sort_keys = false;
};

// Block-style YAML that reads back as written, by yaml-cpp and by a strict
// YAML 1.1 reader alike: two blanks of indent per level, no document marker,
// "" for an empty text, and quotes around any text that a YAML 1.1 reader
// would take for something else (true, yes, on, y, 1.2, 0x1F, 1e3, null, ~,
// a timestamp, ...). Null prints as "null", empty collections as {} and [].
std::string ToYAML(const Node& node, const YAMLOptions& options = {});

}  // namespace tarvex::encoding
