#pragma once

// The functions that validate and cleanup hold, so that a test can run a
// command's flow over other ones.

#include <functional>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::cmd::registry {

using Tags = std::vector<std::string>;
// Path to the manifest entries.
using manifestLoader = std::function<util::Result<Tags>(const std::string& path)>;
// Registry tags and manifest entries to whether every entry is present.
using tagsValidator = std::function<bool(const Tags& registryTags, const Tags& manifest)>;
// Registry tags and manifest entries to the tags to delete.
using cleanupSelector = std::function<Tags(const Tags& registryTags, const Tags& manifest)>;

}  // namespace tarvex::cmd::registry
