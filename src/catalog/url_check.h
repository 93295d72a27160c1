#pragma once

#include <optional>
#include <string_view>

#include "util/error.h"

namespace tarvex::catalog {

// A URL given in the configuration file must parse as an absolute request
// URI (an absolute URI without fragment, or a path beginning with "/") whose
// scheme is http or https. Returns the problem, if any, phrased with the
// field's name and the product's.
std::optional<util::Error> CheckURLField(std::string_view value, std::string_view field,
                                         std::string_view product);

}  // namespace tarvex::catalog
