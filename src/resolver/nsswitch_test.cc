/*
 * Checks the parser with a table of texts and the loader with a path that does not exist.
 */
#include "resolver/nsswitch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"

namespace tarvex::resolver {
namespace {

using ::testing::ElementsAreArray;

TEST(NsswitchTest, HostsOrder) {
  const auto F = Source::kFiles;
  const auto D = Source::kDns;
  struct Case {
    std::string name, text;
    std::vector<Source> want;
  };
  // "hostsx" and "networks" must not count as hosts, while "hosts :" must, since the key is cut
  // into fields before it is compared. "hosts: files # dns" yields files alone because the comment
  // is cut off first.
  const Case cases[] = {
      {"empty", "", {F, D}},
      {"no hosts line", "passwd: files\ngroup: files\n", {F, D}},
      {"files dns", "hosts: files dns\n", {F, D}},
      {"dns files", "hosts:\tdns   files\n", {D, F}},
      {"dns only", "hosts: dns\n", {D}},
      {"files only", "hosts: files\n", {F}},
      {"others and criteria passed over",
       "hosts: mymachines resolve [!UNAVAIL=return] dns files myhostname\n",
       {D, F}},
      {"criteria without a blank", "hosts: files mdns4_minimal[NOTFOUND=return] dns\n", {F, D}},
      {"criteria with blanks inside", "hosts: dns [NOTFOUND=return files] files\n", {D, F}},
      {"only sources we do not know", "hosts: myhostname mdns4\n", {F, D}},
      {"comment", "# hosts: dns\nhosts: files # dns\n", {F}},
      {"later lines add", "hosts: dns\nhosts: files dns\n", {D, F}},
      {"other databases", "hostsx: dns\nnetworks: dns\nhosts : dns files\n", {D, F}},
  };
  for (const auto& c : cases) {
    // The trace puts the case's name in a failure message, as all cases share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_THAT(ParseNsswitch(c.text), ElementsAreArray(c.want));
  }
}

TEST(NsswitchTest, MissingFileIsFilesThenDns) {
  // Nothing is written to the directory, so the read fails and the loader parses empty text.
  tarvex::testing::TempDir dir;
  EXPECT_THAT(LoadNsswitch(dir.Path("nsswitch.conf")), ElementsAreArray({Source::kFiles, Source::kDns}));
}

}  // namespace
}  // namespace tarvex::resolver
