#include "cncf/registry/digest_check.h"

#include <map>
#include <set>

#include "cncf/registry/tag_selection.h"

namespace tarvex::cncf::registry {

util::Result<std::vector<std::string>> HeldByDigest(OCIClient& client,
                                                    const std::vector<std::string>& manifest) {
  // One round of requests per repository, asked in manifest order.
  std::vector<std::string> repos;
  std::map<std::string, std::vector<std::string>> digests, entries;
  std::set<std::string> seen;
  for (const auto& entry : manifest) {
    auto ref = ParseDigestEntry(entry);
    if (!ref || !seen.insert(entry).second) continue;
    if (digests.count(ref->Repository) == 0) repos.push_back(ref->Repository);
    digests[ref->Repository].push_back(ref->Digest);
    entries[ref->Repository].push_back(entry);
  }
  std::set<std::string> held;
  for (const auto& repo : repos) {
    TARVEX_ASSIGN_OR_RETURN(auto infos, client.GetManifests(repo, digests[repo], ReadChildren::No));
    for (size_t i = 0; i < infos.size() && i < entries[repo].size(); ++i)
      if (infos[i].Found) held.insert(entries[repo][i]);
  }
  std::vector<std::string> out;
  for (const auto& entry : manifest)
    if (held.erase(entry) > 0) out.push_back(entry);
  return out;
}

}  // namespace tarvex::cncf::registry
