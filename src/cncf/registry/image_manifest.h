#pragma once

// The release image manifest: a JSON object whose members are groups of
// image references ("name:tag", relative to the cluster's registry).

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::cncf::registry {

// The entries of the manifest file at path, ":latest" added where an entry
// has no tag. The "ondemand" group is left out: its images are pulled only
// when needed and are not required in the registry.
util::Result<std::vector<std::string>> LoadManifest(const std::string& path);

// The entries of a manifest document, groups in document order.
util::Result<std::vector<std::string>> unmarshallUnstructured(std::string_view body);

// Appends ":latest" in place to every entry without a ":".
void augmentManifestList(std::vector<std::string>& entries);

}  // namespace tarvex::cncf::registry
