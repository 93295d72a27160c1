#include "cncf/registry/tag_selection.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "log/logger.h"

namespace tarvex::cncf::registry {
namespace {

std::vector<std::string> splitColons(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t colon = s.find(':', start);
    parts.push_back(s.substr(start, colon == std::string::npos ? colon : colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

}  // namespace

std::optional<std::pair<std::string, std::string>> splitTag(const std::string& text) {
  auto parts = splitColons(text);
  if (parts.size() != 2) return std::nullopt;
  return std::make_pair(std::move(parts[0]), std::move(parts[1]));
}

std::optional<DigestEntry> ParseDigestEntry(const std::string& entry) {
  size_t at = entry.find('@');
  // "app@latest" names no digest; asked for, it would be taken for a tag.
  if (at == std::string::npos || entry.find(':', at) == std::string::npos) return std::nullopt;
  std::string name = entry.substr(0, at);
  // A tag beside the digest: the last ":" with no "/" after it (a ":"
  // before a "/" is a registry port).
  size_t colon = name.rfind(':');
  if (colon != std::string::npos && name.find('/', colon) == std::string::npos) name.resize(colon);
  return DigestEntry{std::move(name), entry.substr(at + 1)};
}

std::vector<std::string> MissingImages(const std::vector<std::string>& present,
                                       const std::vector<std::string>& manifest) {
  std::set<std::string> held(present.begin(), present.end());
  std::set<std::string> named;
  std::vector<std::string> out;
  for (const auto& entry : manifest) {
    if (held.count(entry) == 0 && named.insert(entry).second) out.push_back(entry);
  }
  return out;
}

bool ValidateTags(const std::vector<std::string>& registryTags, const std::vector<std::string>& manifest) {
  std::set<std::string> present(registryTags.begin(), registryTags.end());
  bool all = true;
  for (const auto& entry : manifest) {
    if (present.count(entry) > 0) {
      log::Debug(fmt::format("found tag {} in registry", entry));
    } else {
      log::Info(fmt::format("missing tag {} in registry", entry));
      all = false;
    }
  }
  return all;
}

std::vector<std::string> getTagsToDeleteList(const std::vector<std::string>& registryTags,
                                             const std::string& repository, const std::string& tag) {
  std::vector<std::string> out;
  for (const auto& t : registryTags) {
    auto parts = splitColons(t);
    if (parts.size() == 2 && parts[0] == repository && parts[1] != tag) out.push_back(t);
  }
  return out;
}

std::vector<std::string> GetCleanupTagsList(const std::vector<std::string>& registryTags,
                                            const std::vector<std::string>& manifest) {
  log::Debug("getting cleanup tag list", {{"manifest", manifest}, {"registry", registryTags}});
  std::set<std::string> manifestSet(manifest.begin(), manifest.end());
  log::Debug("created manifest tag set",
             {{"manifestSet", std::vector<std::string>(manifestSet.begin(), manifestSet.end())}});
  std::vector<std::string> out;
  for (const auto& entry : manifest) {
    auto parts = splitColons(entry);
    if (parts.size() != 2) continue;
    for (auto& t : getTagsToDeleteList(registryTags, parts[0], parts[1])) {
      if (manifestSet.count(t) == 0) out.push_back(std::move(t));
    }
  }
  log::Info("returned cleanup tag list", {{"tagList", out}});
  return out;
}

}  // namespace tarvex::cncf::registry
