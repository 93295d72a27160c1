#pragma once

// The Link header of a paged registry answer (RFC 5988).

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::cncf::registry {

// The path and query of the rel="next" link, or nullopt on the last page.
// A link may be relative or absolute; an absolute one must stay on base
// ("https://host:port"), since the next request carries the credentials.
util::Result<std::optional<std::string>> NextPage(std::string_view link_header, const std::string& base);

}  // namespace tarvex::cncf::registry
