#pragma once

// How a cleanup deletes the tags its selection names. Deletion goes by
// manifest digest and takes every tag on that manifest with it, so a tag
// that shares its manifest with one the release keeps, or whose manifest
// is one that a kept index or manifest list names, is kept; a tag whose
// manifest an earlier deletion of this run took is reported as gone with
// it instead of failing, unless it was pushed again since the plan.

#include <functional>
#include <string>
#include <vector>

#include "cncf/registry/client.h"
#include "util/error.h"

namespace tarvex::cncf::registry {

struct CleanupStep {
  std::string Tag;     // "name:tag", as the selection names it
  std::string Digest;  // what it pointed to when planned; "" when the registry did not hold it
  // The release needs its manifest: KeptBy is the manifest entry it
  // shares its manifest with, or (InIndex) the entry whose index names it.
  bool Keep = false;
  std::string KeptBy;
  bool InIndex = false;
  // The selection named this tag before: it is tried again as named
  // (a deletion that then fails is reported as such).
  bool Repeat = false;
};

// One step per tag of selection, in its order. Reads the manifests of every
// tag and digest entry in the repositories the selection touches, and of
// the manifests their indexes name; a manifest that cannot be read stops
// the plan before anything is deleted.
util::Result<std::vector<CleanupStep>> PlanCleanup(OCIClient& client,
                                                   const std::vector<std::string>& registryTags,
                                                   const std::vector<std::string>& manifest,
                                                   const std::vector<std::string>& selection);

struct CleanupEvent {
  enum class Kind {
    Kept,         // Other: the manifest entry it shares its image with (InIndex: whose index names it)
    Deleted,      // deleted, or in a dry run would be
    DeletedWith,  // Other: the tag whose deletion in this run took its manifest too
    Failed,       // Error: why
    Changed,      // Other: the digest the tag points to now, not the planned one; nothing deleted
  };
  Kind What;
  std::string Tag;
  std::string Other;
  bool InIndex = false;
  std::string Error;
};

// Told of each step as it is done; a failure stops the cleanup there.
using CleanupReport = std::function<util::Status(const CleanupEvent&)>;

// Carries out plan in its order with DeleteTagIfAt: each tag's manifest is
// deleted by the digest planned for it, and a tag pushed again since the
// plan is left alone (Changed), as its new image may be one the release
// keeps. In a dry run nothing is deleted and every deletion counts as done,
// so its events are those of a real run where every deletion succeeds. The result says whether any
// deletion failed; the error is the report's.
util::Result<bool> RunCleanup(const std::vector<CleanupStep>& plan, OCIClient& client, bool dryRun,
                              const CleanupReport& report);

}  // namespace tarvex::cncf::registry
