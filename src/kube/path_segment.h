#pragma once

// Names and namespaces become segments of a request path. "." and ".."
// would climb the path once a proxy or the server normalises it (a list of
// one namespace read as the list of all), and "/" or "%" would split or
// re-encode it; so, as the Go client does, such names are refused before
// any request is sent.

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::kube {

// Why the text cannot be one path segment ("may not be '..'", "may not
// contain '/'"); empty when it can.
std::vector<std::string> IsValidPathSegmentName(std::string_view name);

// "invalid namespace \"..\": [may not be '..']" for a namespace (when not
// empty), then "invalid resource name ..." for the name (when not empty) and
// "invalid subresource ..." for the sub-resource.
util::Status ValidatePathSegments(std::string_view ns, std::string_view name = "",
                                  std::string_view subresource = "");

}  // namespace tarvex::kube
