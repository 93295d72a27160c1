#include "cmd/sso/url_flag.h"

#include <algorithm>

#include "util/go_quote.h"
#include "util/strings.h"

namespace tarvex::cmd::sso {
namespace {

// The host of "scheme://[userinfo@]host[:port]/...", empty when there is
// none or the port is not a number.
std::string_view hostOf(std::string_view authority) {
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return {};
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return {};
    port = rest.empty() ? rest : rest.substr(1);
    if (host == "[]") return {};
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  return host;
}

}  // namespace

util::Status CheckURLFlag(std::string_view flag, std::string_view value) {
  auto refuse = [&] {
    return util::Errorf("invalid value {} for --{}: not an http or https URL with a host",
                        util::GoQuote(value), flag);
  };
  if (std::any_of(value.begin(), value.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return refuse();
  }
  size_t sep = value.find("://");
  if (sep == std::string_view::npos) return refuse();
  std::string_view scheme = value.substr(0, sep);
  if (!util::EqualFold(scheme, "http") && !util::EqualFold(scheme, "https")) return refuse();
  std::string_view rest = value.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (hostOf(authority).empty()) return refuse();
  return util::Ok();
}

}  // namespace tarvex::cmd::sso
