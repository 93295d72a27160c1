#pragma once

#include <string>

#include "encoding/node.h"

namespace tarvex::encoding {

struct YAMLOptions {
  // Sort the keys of every mapping by byte order (otherwise insertion order).
  bool sort_keys = false;
  // Indent a sequence that is a mapping's value by two blanks more than its
  // key. Off, the "- " sits under the key, as kubectl and Kustomize write it.
  bool indent_sequences = false;
};

// Block-style YAML that reads back as written, by a YAML 1.2 reader and by a
// strict YAML 1.1 reader alike: two blanks of indent per level, no document marker,
// "" for an empty text, and quotes around any text that a YAML 1.1 reader
// would take for something else (true, yes, on, y, 1.2, 0x1F, 1e3, null, ~,
// a timestamp, ...). Null prints as "null", empty collections as {} and [].
// Texts that need quotes are double-quoted, with escapes for line breaks and
// control characters. Floats keep a "." so that they read back as floats
// (1.0, 1.0e+21, .inf, -.inf, .nan).
std::string ToYAML(const Node& node, const YAMLOptions& options = {});

}  // namespace tarvex::encoding
