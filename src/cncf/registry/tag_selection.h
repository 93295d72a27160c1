#pragma once

// What a release image manifest says about a registry's tags: whether all
// its images are there, and which tags an upgrade left behind.

#include <optional>
#include <string>
#include <utility>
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

// The entries of manifest that are not among present, once each, in
// manifest order: what ValidateTags finds missing.
std::vector<std::string> MissingImages(const std::vector<std::string>& present,
                                       const std::vector<std::string>& manifest);

// A manifest entry that names its image by digest: "app@sha256:..." or
// "app:1.0@sha256:..." (the tag then does not count). Whether the digest is
// well formed is the registry client's to judge.
struct DigestEntry {
  std::string Repository;
  std::string Digest;
};
std::optional<DigestEntry> ParseDigestEntry(const std::string& entry);

// Repository and tag of "name:tag" when it splits at ":" into exactly these
// two parts, as the cleanup selection splits entries and registry tags.
std::optional<std::pair<std::string, std::string>> splitTag(const std::string& text);

// The registry tags of repository other than tag, in registry order.
std::vector<std::string> getTagsToDeleteList(const std::vector<std::string>& registryTags,
                                             const std::string& repository, const std::string& tag);

}  // namespace tarvex::cncf::registry
