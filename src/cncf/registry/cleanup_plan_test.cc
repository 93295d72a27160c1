#include "cncf/registry/cleanup_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "cncf/registry/tag_selection.h"

namespace tarvex::cncf::registry {
namespace {

// A registry in memory, as the real one behaves for a cleanup: a tag points
// to a manifest, deleting a tag deletes its manifest with every tag on it,
// an index's children stay when the index goes. Deletions of the tags in
// refuse fail as a registry's refusal would.
class memoryRegistry : public OCIClient {
 public:
  void Tag(const std::string& repo, const std::string& tag, const std::string& digest) {
    repos_[repo].tags[tag] = digest;
    repos_[repo].manifests.insert(digest);
  }
  void Index(const std::string& repo, const std::string& digest, std::vector<std::string> children) {
    repos_[repo].children[digest] = std::move(children);
    repos_[repo].manifests.insert(digest);
  }
  std::set<std::string> refuse;
  int deletions = 0;

  util::Status DeleteTag(const std::string& text) override {
    TARVEX_RETURN_IF_ERROR(deleteTag(text, std::nullopt));
    return util::Ok();
  }
  util::Result<TagDeletion> DeleteTagIfAt(const std::string& text, const std::string& digest) override {
    return deleteTag(text, digest);
  }
  util::Result<TagListOutput> GetTags() override {
    TagListOutput out;
    for (const auto& [name, r] : repos_) {
      Repository repo{name, {}};
      for (const auto& t : r.tags) repo.Tags.push_back(t.first);
      out.Repositories.push_back(repo);
    }
    return out;
  }
  util::Result<std::vector<ManifestInfo>> GetManifests(const std::string& repo,
                                                       const std::vector<std::string>& refs,
                                                       ReadChildren children) override {
    std::vector<ManifestInfo> out;
    auto& r = repos_[repo];
    for (const auto& ref : refs) {
      ManifestInfo info{ref, false, "", "", {}};
      std::string digest = ref.find(':') != std::string::npos ? ref : (r.tags.count(ref) ? r.tags[ref] : "");
      if (!digest.empty() && r.manifests.count(digest) > 0) {
        info.Found = true;
        info.Digest = digest;
        auto c = r.children.find(digest);
        info.MediaType = c != r.children.end() ? "application/vnd.oci.image.index.v1+json"
                                               : "application/vnd.oci.image.manifest.v1+json";
        if (c != r.children.end() && children == ReadChildren::Yes)
          for (const auto& d : c->second) info.Children.push_back({d, ""});
      }
      out.push_back(info);
    }
    return out;
  }

 private:
  struct repo {
    std::map<std::string, std::string> tags;
    std::set<std::string> manifests;
    std::map<std::string, std::vector<std::string>> children;
  };
  std::map<std::string, repo> repos_;

  util::Result<TagDeletion> deleteTag(const std::string& text, const std::optional<std::string>& expected) {
    ++deletions;
    auto split = splitTag(text);
    auto& r = repos_[split->first];
    auto it = r.tags.find(split->second);
    if (it == r.tags.end()) return util::Errorf("digest for tag {}: MANIFEST_UNKNOWN", text);
    std::string digest = it->second;
    if (expected.has_value() && *expected != digest) return TagDeletion{false, digest};
    if (refuse.count(text) > 0) return util::Errorf("failed to delete digest {}: DENIED", digest);
    r.manifests.erase(digest);
    std::erase_if(r.tags, [&](const auto& t) { return t.second == digest; });
    return TagDeletion{true, ""};
  }
};

// The events of a cleanup as lines: "kept old:x (by keep:1)", "deleted
// old:a", "with old:b (old:a)", "failed old:c".
std::vector<std::string> cleanUp(memoryRegistry& reg, const std::vector<std::string>& manifest, bool dryRun) {
  auto tags = reg.GetTags();
  std::vector<std::string> registryTags = tags->GetTagList();
  auto plan = PlanCleanup(reg, registryTags, manifest, GetCleanupTagsList(registryTags, manifest));
  EXPECT_TRUE(plan.ok()) << plan.error().Message();
  std::vector<std::string> lines;
  if (!plan.ok()) return lines;
  auto failed = RunCleanup(*plan, reg, dryRun, [&](const CleanupEvent& e) {
    switch (e.What) {
      case CleanupEvent::Kind::Kept:
        lines.push_back("kept " + e.Tag + " (" + (e.InIndex ? "in " : "by ") + e.Other + ")");
        break;
      case CleanupEvent::Kind::Deleted:
        lines.push_back("deleted " + e.Tag);
        break;
      case CleanupEvent::Kind::DeletedWith:
        lines.push_back("with " + e.Tag + " (" + e.Other + ")");
        break;
      case CleanupEvent::Kind::Failed:
        lines.push_back("failed " + e.Tag);
        break;
      case CleanupEvent::Kind::Changed:
        lines.push_back("changed " + e.Tag + " (" + e.Other + ")");
        break;
    }
    return util::Ok();
  });
  EXPECT_TRUE(failed.ok());
  return lines;
}

TEST(CleanupPlanTest, KeepsWhatTheReleaseNeedsAndTellsEachTagOnce) {
  memoryRegistry reg;
  reg.Tag("app", "1", "sha256:one");
  reg.Tag("app", "1-alias", "sha256:one");
  reg.Tag("app", "0", "sha256:zero");
  reg.Tag("app", "0-alias", "sha256:zero");
  reg.Tag("app", "2", "sha256:two");
  reg.Index("app", "sha256:idx", {"sha256:part"});
  reg.Tag("app", "multi", "sha256:idx");
  reg.Tag("app", "part", "sha256:part");
  // Two entries of app: every other tag is selected twice.
  std::vector<std::string> manifest = {"app:1", "app:multi"};
  std::vector<std::string> want = {
      "deleted app:0",
      "with app:0-alias (app:0)",
      "kept app:1-alias (by app:1)",
      "deleted app:2",
      "kept app:part (in app:multi)",
      // The second round: kept tags are told once, deleted ones tried again.
      "failed app:0",
      "failed app:0-alias",
      "failed app:2",
  };
  std::vector<std::string> dry = cleanUp(reg, manifest, true);
  EXPECT_EQ(reg.deletions, 0);
  std::vector<std::string> real = cleanUp(reg, manifest, false);
  EXPECT_EQ(real, want);
  // A dry run shows the deletions of a run where each succeeds.
  std::vector<std::string> wantDry = {"deleted app:0",
                                      "with app:0-alias (app:0)",
                                      "kept app:1-alias (by app:1)",
                                      "deleted app:2",
                                      "kept app:part (in app:multi)",
                                      "deleted app:0",
                                      "deleted app:0-alias",
                                      "deleted app:2"};
  EXPECT_EQ(dry, wantDry);
  EXPECT_EQ(reg.GetTags()->GetTagList(),
            (std::vector<std::string>{"app:1", "app:1-alias", "app:multi", "app:part"}));
}

TEST(CleanupPlanTest, ATagWhoseImageFailedToGoIsTriedItself) {
  memoryRegistry reg;
  reg.Tag("old", "a", "sha256:old");
  reg.Tag("old", "b", "sha256:old");
  reg.Tag("old", "c", "sha256:new");
  reg.refuse = {"old:a"};
  EXPECT_EQ(cleanUp(reg, {"old:c"}, false), (std::vector<std::string>{"failed old:a", "deleted old:b"}));
  EXPECT_EQ(reg.GetTags()->GetTagList(), (std::vector<std::string>{"old:c"}));
}

TEST(CleanupPlanTest, AKeptTagTheRegistryCannotResolveStopsThePlan) {
  memoryRegistry reg;
  reg.Tag("app", "0", "sha256:zero");
  // The listing still shows app:9, whose manifest is gone: nothing tells
  // whether app:0 shares it, so nothing is planned.
  auto plan = PlanCleanup(reg, {"app:0", "app:9"}, {"app:9"}, {"app:0"});
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().Message(), "the registry lists app:9 but holds no manifest for it");
  EXPECT_EQ(reg.deletions, 0);
}

}  // namespace
}  // namespace tarvex::cncf::registry
