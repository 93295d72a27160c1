#pragma once

// The manifest entries that name their image by digest, checked against
// the registry by that digest: a tag list cannot show them.

#include <string>
#include <vector>

#include "cncf/registry/client.h"
#include "util/error.h"

namespace tarvex::cncf::registry {

// The digest entries of manifest ("app@sha256:...") whose manifest the
// registry holds, once each, in manifest order.
util::Result<std::vector<std::string>> HeldByDigest(OCIClient& client,
                                                    const std::vector<std::string>& manifest);

}  // namespace tarvex::cncf::registry
