#include "kube/query.h"

namespace tarvex::kube {

std::string QueryEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string Query::Encode() const {
  std::string out;
  for (const auto& [k, v] : pairs_) {
    out += out.empty() ? "?" : "&";
    out += QueryEscape(k) + "=" + QueryEscape(v);
  }
  return out;
}

}  // namespace tarvex::kube
