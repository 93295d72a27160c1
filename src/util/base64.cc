#include "util/base64.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarvex::util {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Error IllegalAt(size_t offset) { return Errorf("illegal base64 data at input byte {}", offset); }

}  // namespace

std::string Base64Encode(std::string_view data) {
  // Sized once and written in place: a connection string is a few hundred
  // characters, and appending them one by one costs more than the encoding.
  std::string out((data.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  auto at = [&data](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[i])); };
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    *o++ = kAlphabet[(n >> 18) & 63];
    *o++ = kAlphabet[(n >> 12) & 63];
    *o++ = kAlphabet[(n >> 6) & 63];
    *o++ = kAlphabet[n & 63];
  }
  size_t rest = data.size() - i;
  if (rest > 0) {
    // The last quantum keeps its "=" padding from the fill above.
    uint32_t n = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
    *o++ = kAlphabet[(n >> 18) & 63];
    *o++ = kAlphabet[(n >> 12) & 63];
    if (rest == 2) *o = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  // Keep each character with its offset in the original text, so that an
  // error names the byte the caller can find.
  std::string chars;
  std::vector<size_t> offsets;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') continue;
    // A byte outside the alphabet is named before any shape error.
    if (text[i] != '=' && DecodeChar(text[i]) < 0) return IllegalAt(i);
    chars += text[i];
    offsets.push_back(i);
  }
  std::string out;
  size_t i = 0;
  while (i < chars.size()) {
    if (chars.size() - i < 4) return IllegalAt(offsets.back());
    std::array<int, 4> v{};
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = chars[i + k];
      if (c == '=') {
        // Padding only in the last two places of the last quantum.
        if (k < 2 || i + 4 != chars.size()) return IllegalAt(offsets[i + k]);
        if (k == 2 && chars[i + 3] != '=') return IllegalAt(offsets[i + 3]);
        pad = 4 - k;
        break;
      }
      v[k] = DecodeChar(c);
      if (v[k] < 0) return IllegalAt(offsets[i + k]);
    }
    uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(n & 0xff);
    i += 4;
  }
  return out;
}

}  // namespace tarvex::util
