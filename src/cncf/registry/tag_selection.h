#pragma once

// What a release image manifest says about a registry's tags: whether all
// its images are there, and which tags an upgrade left behind.

#include <string>
#include <vector>

namespace tarvex::cncf::registry {

// True when every manifest entry is one of the registry tags ("name:tag",
// compared exactly). Logs each entry found and each one missing.
bool ValidateTags(const std::vector<std::string>& registryTags, const std::vector<std::string>& manifest);

// In every repository the manifest names, the registry tags it does not
// name. Not de-duplicated: a tag is listed once for each manifest entry of
// its repository.
std::vector<std::string> GetCleanupTagsList(const std::vector<std::string>& registryTags,
                                            const std::vector<std::string>& manifest);

// The registry tags of repository other than tag, in registry order.
std::vector<std::string> getTagsToDeleteList(const std::vector<std::string>& registryTags,
                                             const std::string& repository, const std::string& tag);

}  // namespace tarvex::cncf::registry
