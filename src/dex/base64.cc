#include "dex/base64.h"

#include <array>

namespace tarvex::dex {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

util::Error Illegal(size_t offset) { return util::Errorf("illegal base64 data at input byte {}", offset); }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = at(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

util::Result<std::string> Base64Decode(std::string_view text) {
  std::string out;
  // Each quantum: four symbols with their offsets in text.
  std::array<int, 4> quantum{};
  size_t count = 0;
  size_t padding = 0;
  size_t last_offset = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') continue;
    last_offset = i;
    if (padding > 0) {
      // Only more padding may follow padding, up to the end of the quantum.
      if (c != '=' || count == 4) return Illegal(i);
      ++padding;
      ++count;
      continue;
    }
    if (c == '=') {
      if (count < 2) return Illegal(i);
      padding = 1;
      ++count;
      continue;
    }
    int v = Value(c);
    if (v < 0) return Illegal(i);
    quantum[count++] = v;
    if (count == 4) {
      uint32_t bits = (quantum[0] << 18) | (quantum[1] << 12) | (quantum[2] << 6) | quantum[3];
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      count = 0;
    }
  }
  if (padding > 0) {
    if (count != 4) return Illegal(last_offset + 1 > text.size() ? text.size() : last_offset);
    size_t symbols = 4 - padding;
    uint32_t bits = (quantum[0] << 18) | (quantum[1] << 12) | (symbols == 3 ? quantum[2] << 6 : 0);
    out += static_cast<char>((bits >> 16) & 0xFF);
    if (symbols == 3) out += static_cast<char>((bits >> 8) & 0xFF);
    return out;
  }
  if (count != 0) return Illegal(text.size());
  return out;
}

}  // namespace tarvex::dex
