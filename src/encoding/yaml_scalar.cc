#include "encoding/yaml_scalar.h"

#include <cstdint>
#include <cstring>

#include "encoding/implicit_types.h"
#include "encoding/utf8.h"

namespace tarvex::encoding {
namespace {

bool IsIndicator(char c) {
  switch (c) {
    case '-':
    case '?':
    case ':':
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '#':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '\'':
    case '"':
    case '%':
    case '@':
    case '`':
      return true;
    default:
      return false;
  }
}

// Characters a YAML reader takes as they are, outside any escape. NEL, the
// line and paragraph separators and the byte order mark are line breaks or
// stream marks to YAML 1.1 and so are left out.
bool IsPrintable(char32_t rune) {
  if (rune >= 0x20 && rune <= 0x7E) return true;
  if (rune == 0x85 || rune == 0x2028 || rune == 0x2029 || rune == 0xFEFF) return false;
  return (rune >= 0xA0 && rune <= 0xD7FF) || (rune >= 0xE000 && rune <= 0xFFFD) ||
         (rune >= 0x10000 && rune <= 0x10FFFF);
}

// The length of the run of printable ASCII (0x20 to 0x7E) text starts
// with, near enough: it may stop short of the run's end, never past it.
// Most texts are such a run (keys, Base64 secrets), taken here eight bytes
// at a time with no rune decoding.
size_t PrintableASCIIPrefix(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    uint64_t w = 0;
    std::memcpy(&w, text.data() + pos, 8);
    // Some byte is 0x80 or more, some byte is below 0x20, some byte is 0x7F
    // (exact once no byte has its high bit set).
    uint64_t del = w ^ (0x7F * kOnes);
    if (((w | ((w - 0x20 * kOnes) & ~w) | ((del - kOnes) & ~del)) & kHighBits) != 0) break;
  }
  return pos;
}

void AppendHex(std::string& out, const char* prefix, char32_t rune, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(rune >> shift) & 0xF];
}

}  // namespace

bool NeedsQuotes(std::string_view text) {
  if (text.empty()) return true;
  char first = text.front();
  char last = text.back();
  if (first == ' ' || last == ' ' || IsIndicator(first) || last == ':') return true;
  // Document markers.
  if (text.substr(0, 3) == "---" || text.substr(0, 3) == "...") return true;
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos) return true;
  size_t pos = PrintableASCIIPrefix(text);
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) return true;
      ++pos;
      continue;
    }
    size_t start = pos;
    char32_t rune = NextRune(text, pos);
    if (rune == kReplacementRune && pos - start == 1) return true;
    if (!IsPrintable(rune)) return true;
  }
  return IsImplicitType(text);
}

std::string DoubleQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t rune = NextRune(text, pos);
    bool invalid = rune == kReplacementRune && pos - start == 1;
    switch (rune) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\0':
        out += "\\0";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\v':
        out += "\\v";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case 0x1B:
        out += "\\e";
        continue;
      default:
        break;
    }
    if (invalid) {
      // Bytes that are not UTF-8 have no YAML form; U+FFFD stands in for them.
      out += "\\uFFFD";
    } else if (IsPrintable(rune)) {
      out.append(text.substr(start, pos - start));
    } else if (rune < 0x100) {
      AppendHex(out, "\\x", rune, 2);
    } else if (rune < 0x10000) {
      AppendHex(out, "\\u", rune, 4);
    } else {
      AppendHex(out, "\\U", rune, 8);
    }
  }
  out += '"';
  return out;
}

std::string YAMLScalar(std::string_view text) {
  std::string out;
  AppendYAMLScalar(out, text);
  return out;
}

void AppendYAMLScalar(std::string& out, std::string_view text) {
  if (NeedsQuotes(text)) {
    out += DoubleQuoted(text);
  } else {
    out += text;
  }
}

}  // namespace tarvex::encoding
