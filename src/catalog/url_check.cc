#include "catalog/url_check.h"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <cctype>
#include <string>

namespace tarvex::catalog {
namespace {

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
