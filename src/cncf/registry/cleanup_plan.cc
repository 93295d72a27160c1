#include "cncf/registry/cleanup_plan.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>

#include "cncf/registry/tag_selection.h"
#include "log/logger.h"

namespace tarvex::cncf::registry {
namespace {

// Indexes of indexes are rare; deeper nesting than this is refused rather
// than followed without end.
constexpr int kMaxIndexDepth = 8;

struct keeper {
  std::string entry;  // the manifest entry that needs the manifest
  bool inIndex = false;
};

// The references of one repository that the release keeps, each with the
// manifest entry that names it.
struct keptReferences {
  std::vector<std::string> references;
  std::vector<std::string> entries;
  std::vector<bool> byDigest;
};

// GetManifests, with one answer for every reference asked about.
util::Result<std::vector<ManifestInfo>> answered(OCIClient& client, const std::string& repo,
                                                 const std::vector<std::string>& references,
                                                 ReadChildren children) {
  TARVEX_ASSIGN_OR_RETURN(auto infos, client.GetManifests(repo, references, children));
  if (infos.size() != references.size())
    return util::Errorf("the registry client told of {} manifests of {} asked for in {}", infos.size(),
                        references.size(), repo);
  return infos;
}

// Whether an index child may itself list manifests: an index says so in
// its media type, or says nothing.
bool mayListManifests(const ManifestChild& child) {
  return child.MediaType.empty() || IsIndexMediaType(child.MediaType);
}

// Every manifest of repo that the kept references point to, directly or
// through the indexes among them, with the entry that keeps it.
util::Result<std::map<std::string, keeper>> keptManifests(OCIClient& client, const std::string& repo,
                                                          const keptReferences& kept) {
  std::map<std::string, keeper> out;
  if (kept.references.empty()) return out;
  TARVEX_ASSIGN_OR_RETURN(auto infos, answered(client, repo, kept.references, ReadChildren::Yes));
  // A manifest that a kept tag names itself is reported as shared, not as
  // part of an index, whatever else names it.
  for (size_t i = 0; i < infos.size(); ++i) {
    // A digest entry may name an image the registry lacks, but a tag it
    // lists must lead somewhere: without its manifest nothing tells which
    // other tags share it.
    if (!infos[i].Found && !kept.byDigest[i])
      return util::Errorf("the registry lists {} but holds no manifest for it", kept.entries[i]);
    if (infos[i].Found) out.emplace(infos[i].Digest, keeper{kept.entries[i], false});
  }
  std::vector<std::string> open, openedBy;
  auto addChildren = [&](const ManifestInfo& index, const std::string& entry) {
    for (const auto& child : index.Children) {
      if (out.emplace(child.Digest, keeper{entry, true}).second && mayListManifests(child)) {
        open.push_back(child.Digest);
        openedBy.push_back(entry);
      }
    }
  };
  for (size_t i = 0; i < infos.size(); ++i)
    if (infos[i].Found) addChildren(infos[i], kept.entries[i]);
  for (int depth = 1; !open.empty(); ++depth) {
    if (depth > kMaxIndexDepth)
      return util::Errorf("the indexes of repository {} are nested more than {} deep", repo, kMaxIndexDepth);
    std::vector<std::string> entries = std::move(openedBy);
    TARVEX_ASSIGN_OR_RETURN(auto nested, answered(client, repo, open, ReadChildren::Yes));
    open.clear();
    openedBy.clear();
    for (size_t i = 0; i < nested.size(); ++i)
      if (nested[i].Found) addChildren(nested[i], entries[i]);
  }
  return out;
}

// The digest repo:tag points to now; nullopt when the registry holds no
// manifest for it or cannot say.
std::optional<std::string> currentDigest(OCIClient& client, const std::pair<std::string, std::string>& tag) {
  auto infos = client.GetManifests(tag.first, {tag.second}, ReadChildren::No);
  if (!infos.ok()) {
    log::Debug(fmt::format("cannot read the manifest of {}:{}", tag.first, tag.second),
               {{"error", infos.error()}});
    return std::nullopt;
  }
  if (infos->size() != 1 || !(*infos)[0].Found) return std::nullopt;
  return (*infos)[0].Digest;
}

}  // namespace

util::Result<std::vector<CleanupStep>> PlanCleanup(OCIClient& client,
                                                   const std::vector<std::string>& registryTags,
                                                   const std::vector<std::string>& manifest,
                                                   const std::vector<std::string>& selection) {
  // The repositories the selection touches, in its order, with their tags.
  std::vector<std::string> repos;
  std::map<std::string, std::vector<std::string>> doomed;
  std::set<std::string> seen;
  for (const auto& tag : selection) {
    auto split = splitTag(tag);
    if (!split || !seen.insert(tag).second) continue;
    auto& tags = doomed[split->first];
    if (tags.empty()) repos.push_back(split->first);
    tags.push_back(split->second);
  }
  // What the manifest keeps in them: its tags that the registry holds, and
  // its digest entries.
  std::set<std::string> held(registryTags.begin(), registryTags.end());
  std::map<std::string, keptReferences> kept;
  std::set<std::string> keptSeen;
  for (const auto& entry : manifest) {
    std::string repo, reference;
    bool byDigest = false;
    if (auto digest = ParseDigestEntry(entry)) {
      repo = digest->Repository;
      reference = digest->Digest;
      byDigest = true;
    } else if (auto split = splitTag(entry); split && held.count(entry) > 0) {
      repo = split->first;
      reference = split->second;
    }
    if (reference.empty() || doomed.count(repo) == 0 || !keptSeen.insert(repo + " " + reference).second)
      continue;
    kept[repo].references.push_back(reference);
    kept[repo].entries.push_back(entry);
    kept[repo].byDigest.push_back(byDigest);
  }

  std::map<std::string, std::map<std::string, keeper>> keptByRepo;
  std::map<std::string, std::string> digestOf;  // "name:tag" of a doomed tag to its digest
  for (const auto& repo : repos) {
    TARVEX_ASSIGN_OR_RETURN(auto keep, keptManifests(client, repo, kept[repo]));
    keptByRepo[repo] = std::move(keep);
    TARVEX_ASSIGN_OR_RETURN(auto infos, answered(client, repo, doomed[repo], ReadChildren::No));
    for (const auto& info : infos)
      if (info.Found) digestOf[repo + ":" + info.Reference] = info.Digest;
  }

  std::vector<CleanupStep> plan;
  std::map<std::string, size_t> first;
  for (const auto& tag : selection) {
    if (auto it = first.find(tag); it != first.end()) {
      CleanupStep again = plan[it->second];
      again.Repeat = true;
      plan.push_back(std::move(again));
      continue;
    }
    CleanupStep step;
    step.Tag = tag;
    auto split = splitTag(tag);
    if (auto d = digestOf.find(tag); d != digestOf.end()) step.Digest = d->second;
    if (split && !step.Digest.empty()) {
      const auto& keep = keptByRepo[split->first];
      if (auto k = keep.find(step.Digest); k != keep.end()) {
        step.Keep = true;
        step.KeptBy = k->second.entry;
        step.InIndex = k->second.inIndex;
      }
    }
    first.emplace(tag, plan.size());
    plan.push_back(std::move(step));
  }
  return plan;
}

util::Result<bool> RunCleanup(const std::vector<CleanupStep>& plan, OCIClient& client, bool dryRun,
                              const CleanupReport& report) {
  using Kind = CleanupEvent::Kind;
  // The manifests this run deleted ("name@digest"), with the tag it deleted them by.
  std::map<std::string, std::string> gone;
  bool failed = false;
  for (const auto& step : plan) {
    if (step.Keep) {
      log::Info(fmt::format("keeping tag {}", step.Tag), {{"keptBy", step.KeptBy}, {"digest", step.Digest}});
      if (!step.Repeat) TARVEX_RETURN_IF_ERROR(report({Kind::Kept, step.Tag, step.KeptBy, step.InIndex, ""}));
      continue;
    }
    auto split = splitTag(step.Tag);
    std::string key = split && !step.Digest.empty() ? split->first + "@" + step.Digest : "";
    if (!key.empty() && !step.Repeat) {
      if (auto it = gone.find(key); it != gone.end()) {
        // Gone with that deletion, unless pushed again since the plan.
        if (auto now = dryRun ? std::nullopt : currentDigest(client, *split); now && *now != step.Digest) {
          TARVEX_RETURN_IF_ERROR(report({Kind::Changed, step.Tag, *now, false, ""}));
          continue;
        }
        TARVEX_RETURN_IF_ERROR(report({Kind::DeletedWith, step.Tag, it->second, false, ""}));
        continue;
      }
    }
    if (!dryRun) {
      auto deleted = client.DeleteTagIfAt(step.Tag, step.Digest);
      if (!deleted.ok()) {
        failed = true;
        TARVEX_RETURN_IF_ERROR(report({Kind::Failed, step.Tag, "", false, deleted.error().Message()}));
        continue;
      }
      if (!deleted->Deleted) {
        TARVEX_RETURN_IF_ERROR(report({Kind::Changed, step.Tag, deleted->Now, false, ""}));
        continue;
      }
    }
    if (!key.empty() && !step.Repeat) gone.emplace(key, step.Tag);
    TARVEX_RETURN_IF_ERROR(report({Kind::Deleted, step.Tag, "", false, ""}));
  }
  return failed;
}

}  // namespace tarvex::cncf::registry
