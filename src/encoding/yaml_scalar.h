#pragma once

#include <string>
#include <string_view>

namespace tarvex::encoding {

// True when text cannot be written as a plain YAML scalar and still read back
// as the same text: it is empty, would resolve to another type under YAML 1.1
// or 1.2 or for a Go YAML reader (booleans such as yes/on/y in any case, ints
// such as 0x1F, 0X1F, 017, 0o17, 1_000, +_1 or
// 1:20, floats such as .5, 1e3 or .inf, null and ~, timestamps, "<<", "="),
// has blanks at either end, starts with an indicator character, contains
// ": " or " #", ends with ":", or holds a line break or a character that is
// not printable.
bool NeedsQuotes(std::string_view text);

// text as a double-quoted YAML scalar, escaping what must not appear raw.
std::string DoubleQuoted(std::string_view text);

// text plain where that is safe, double-quoted otherwise.
std::string YAMLScalar(std::string_view text);

// YAMLScalar(text) at the end of out: a plain text goes in with no copy of
// its own in between (the writer's way, for every key and text it writes).
void AppendYAMLScalar(std::string& out, std::string_view text);

}  // namespace tarvex::encoding
