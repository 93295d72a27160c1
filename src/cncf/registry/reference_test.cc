#include "cncf/registry/reference.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(ParseRegistryTest, HostsWithOptionalPorts) {
  struct Case {
    std::string text;
    bool ok;
    std::string host;
  } cases[] = {
      {"localhost:30071", true, "localhost"},
      {"registry.example.com", true, "registry.example.com"},
      {"127.0.0.1:5000", true, "127.0.0.1"},
      {"[::1]:5000", true, "::1"},
      {"", false, ""},
      {"host:", false, ""},
      {"host:99999", false, ""},
      {"host:5000/path", false, ""},
      {"https://host", false, ""},
      {"ho st", false, ""},
      {"[::1", false, ""},
  };
  for (const Case& c : cases) {
    auto r = ParseRegistry(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    if (r.ok() && c.ok) {
      EXPECT_EQ(r->Host, c.host) << c.text;
    }
  }
  EXPECT_EQ(ParseRegistry("host:").error().Message(),
            "registry \"host:\" is not a host with an optional port");
}

TEST(ParseReferenceTest, RepositoriesTagsAndDigests) {
  const std::string digest = "sha256:" + std::string(64, 'a');
  auto tag = ParseTag("localhost:5000/team/app:1.2.3");
  ASSERT_TRUE(tag.ok()) << tag.error().Message();
  EXPECT_EQ(tag->Repository.Registry.HostPort, "localhost:5000");
  EXPECT_EQ(tag->Repository.Name, "team/app");
  EXPECT_EQ(tag->Tag, "1.2.3");

  // A digest reference made from a tag keeps only the repository.
  auto by_digest = ParseDigest("localhost:5000/team/app:1.2.3@" + digest);
  ASSERT_TRUE(by_digest.ok()) << by_digest.error().Message();
  EXPECT_EQ(by_digest->Repository.Name, "team/app");
  EXPECT_EQ(by_digest->String(), "localhost:5000/team/app@" + digest);

  struct Bad {
    std::string text;
    std::string error;
  } bad[] = {
      {"localhost:5000/App:1",
       "repository name \"App\" of reference \"localhost:5000/App:1\" must be lower-case "
       "letters and digits in parts joined by \"/\", \".\", \"_\" or \"-\""},
      {"localhost:5000/app", "reference \"localhost:5000/app\" has no tag"},
      {"localhost:5000/a..b:1",
       "repository name \"a..b\" of reference \"localhost:5000/a..b:1\" must be lower-case "
       "letters and digits in parts joined by \"/\", \".\", \"_\" or \"-\""},
      {"localhost:5000/app:-x",
       "tag \"-x\" of reference \"localhost:5000/app:-x\" must be up to 128 letters, "
       "digits, \"_\", \".\" and \"-\""},
      // A tag that names a registry itself (two colons) is no tag of ours.
      {"localhost:5000/reg:5000/app:1",
       "repository name \"reg:5000/app\" of reference "
       "\"localhost:5000/reg:5000/app:1\" must be lower-case letters and digits in "
       "parts joined by \"/\", \".\", \"_\" or \"-\""},
  };
  for (const Bad& b : bad) {
    auto r = ParseTag(b.text);
    ASSERT_FALSE(r.ok()) << b.text;
    EXPECT_EQ(r.error().Message(), b.error);
  }
  EXPECT_FALSE(ParseDigest("localhost:5000/app@sha256:abc").ok());
  EXPECT_FALSE(ParseDigest("localhost:5000/app").ok());
  EXPECT_TRUE(ParseRepository("localhost:5000/a_b/c-d/e__f/g.h").ok());
}

}  // namespace
}  // namespace tarvex::cncf::registry
