#include "catalog/url_check.h"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <cctype>
#include <optional>
#include <string>

namespace tarvex::catalog {
namespace {

// A request URI's port is digits only (or empty): "h:abc" and "t:443abc"
// are refused in the words of Go's URL parser.
std::optional<std::string> InvalidPort(std::string_view authority) {
  size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  size_t colon = std::string_view::npos;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close != std::string_view::npos && close + 1 < host.size()) colon = close + 1;
  } else {
    colon = host.rfind(':');
  }
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view port = host.substr(colon);
  if (port.front() == ':' &&
      std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return fmt::format("invalid port \"{}\" after host", port);
}

util::Result<std::string> ParseRequestURIScheme(std::string_view value) {
  auto fail = [&](std::string_view why) { return util::Errorf("parse \"{}\": {}", value, why); };
  if (std::any_of(value.begin(), value.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return fail("invalid control character in URL");
  }
  if (!value.empty() && value.front() == '/') {
    auto origin = boost::urls::parse_origin_form(value);
    if (!origin) return fail(origin.error().message());
    return std::string();
  }
  auto absolute = boost::urls::parse_absolute_uri(value);
  if (!absolute) return fail("invalid URI for request");
  if (absolute->has_authority()) {
    // Taken from the text itself: Boost.URL ends the authority before a port
    // that is not digits and reads the rest as a path.
    std::string_view rest = value.substr(value.find("//") + 2);
    if (auto why = InvalidPort(rest.substr(0, rest.find_first_of("/?#")))) return fail(*why);
  }
  std::string scheme(absolute->scheme());
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

std::optional<util::Error> CheckURLField(std::string_view value, std::string_view field,
                                         std::string_view product) {
  auto scheme = ParseRequestURIScheme(value);
  if (!scheme.ok()) return util::Wrapf(scheme.error(), "cannot parse field {} for {}: {}", field, product);
  if (*scheme != "http" && *scheme != "https") {
    return util::Errorf("product \"{}\" field {} requires the scheme to be one of (http or https)", product,
                        field);
  }
  return std::nullopt;
}

}  // namespace tarvex::catalog
