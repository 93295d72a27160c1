#include "transport/header_fields.h"

#include <algorithm>

#include "util/go_quote.h"

namespace tarvex::transport {
namespace {

bool TokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

util::Status CheckHeaderField(std::string_view name, std::string_view value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return TokenChar(c); })) {
    return util::Errorf("net/http: invalid header field name {}", util::GoQuote(name));
  }
  if (std::any_of(value.begin(), value.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
      })) {
    return util::Errorf("net/http: invalid header field value for {}", util::GoQuote(name));
  }
  if (value.size() > kMaxHeaderValueBytes) {
    return util::Errorf("net/http: header field value for {} too large ({} bytes, at most {})",
                        util::GoQuote(name), value.size(), kMaxHeaderValueBytes);
  }
  return util::Ok();
}

}  // namespace tarvex::transport
