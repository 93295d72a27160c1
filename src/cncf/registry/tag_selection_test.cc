#include "cncf/registry/tag_selection.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

using Tags = std::vector<std::string>;

TEST(ValidateTagsTest, EveryEntryMustBeARegistryTag) {
  const Tags registry = {"repo:1.1", "repo:1.2", "other:9"};
  struct Case {
    Tags manifest;
    bool valid;
  } cases[] = {
      {{}, true},
      {{"repo:1.2"}, true},
      {{"repo:1.2", "other:9", "repo:1.2"}, true},
      {{"repo:1.3"}, false},
      {{"Repo:1.2"}, false},
      {{"localhost:5000/repo:1.2"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValidateTags(registry, c.manifest), c.valid) << ::testing::PrintToString(c.manifest);
}

TEST(GetCleanupTagsListTest, OtherTagsOfTheNamedRepositoriesOnly) {
  struct Case {
    const char* name;
    Tags registry;
    Tags manifest;
    Tags cleanup;
  } cases[] = {
      {"other repositories are never touched",
       {"repo:1.1", "repo:1.2", "other:9"},
       {"repo:1.2"},
       {"repo:1.1"}},
      {"one selection per manifest entry of the repository",
       {"repo:a", "repo:b", "repo:c"},
       {"repo:a", "repo:b"},
       {"repo:c", "repo:c"}},
      {"an entry with a registry in front is skipped", {"repo:1", "repo:2"}, {"localhost:5000/repo:1"}, {}},
      {"an entry without a tag is skipped", {"repo:1"}, {"repo"}, {}},
      {"registry order", {"repo:3", "repo:1", "repo:2"}, {"repo:2"}, {"repo:3", "repo:1"}},
      {"nothing in an empty manifest", {"repo:1"}, {}, {}},
      {"a repository whose name another one starts with",
       {"repo:1", "repo-ui:1", "repo/sub:1"},
       {"repo:2"},
       {"repo:1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GetCleanupTagsList(c.registry, c.manifest), c.cleanup) << c.name;
}

TEST(MissingImagesTest, EachMissingEntryOnceInManifestOrder) {
  EXPECT_EQ(MissingImages({"repo:1", "app@sha256:abc"}, {"repo:2", "repo:1", "app@sha256:abc", "other:1",
                                                         "repo:2", "localhost:5000/repo:1"}),
            (Tags{"repo:2", "other:1", "localhost:5000/repo:1"}));
  EXPECT_EQ(MissingImages({}, {}), Tags{});
}

TEST(ParseDigestEntryTest, RepositoryAndDigestWithoutTagOrWithout) {
  struct Case {
    const char* entry;
    const char* repository;  // nullptr: not a digest entry
    const char* digest;
  } cases[] = {
      {"app@sha256:abc", "app", "sha256:abc"},
      {"team/app:1.0@sha256:abc", "team/app", "sha256:abc"},
      // The colon of a registry port is not a tag's.
      {"localhost:5000/app@sha256:abc", "localhost:5000/app", "sha256:abc"},
      {"app:1.0", nullptr, nullptr},
      // No algorithm: it would be taken for a tag if asked for.
      {"app@latest", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto parsed = ParseDigestEntry(c.entry);
    if (c.repository == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.entry;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.entry;
    EXPECT_EQ(parsed->Repository, c.repository) << c.entry;
    EXPECT_EQ(parsed->Digest, c.digest) << c.entry;
  }
}

}  // namespace
}  // namespace tarvex::cncf::registry
