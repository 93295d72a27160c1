#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::encoding {

// The code point that U+FFFD stands in for when a byte is not valid UTF-8.
inline constexpr char32_t kReplacementRune = 0xFFFD;

// Decodes the code point at text[pos] and advances pos past it. A byte that
// does not start a valid, shortest-form sequence yields kReplacementRune and
// advances by one byte, as Go's decoder does.
char32_t NextRune(std::string_view text, size_t& pos);

// The UTF-8 bytes of a code point.
void AppendRune(std::string& out, char32_t rune);

}  // namespace tarvex::encoding
