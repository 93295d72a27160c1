/*
 * Checks which addresses each name gets from a hosts text, and that a missing file behaves as an
 * empty table.
 */
#include "resolver/hosts_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"

namespace tarvex::resolver {
namespace {

using ::testing::ElementsAreArray;

TEST(HostsFileTest, ReadsAddressesAndNames) {
  // Three lines name api.example in different spellings, so their addresses must gather in file
  // order. The others try a trailing comment, a zone, a first field that is no address, a leading
  // zero, an address without names, and a '\r' before the line end.
  const char* kHosts =
      "127.0.0.1\tlocalhost\n"
      "::1 localhost ip6-localhost # the loopback\n"
      "# 10.9.9.9 commented.example\n"
      "10.0.0.1 API.Example api-alias\n"
      "fd00::1 api.example.\n"
      "fe80::1%eth0 link.example\n"
      "10.0.0.2 api.example\n"
      "not-an-ip bogus.example\n"
      "010.0.0.3 leading-zero.example\n"
      "10.0.0.4\n"
      "   10.0.0.5   spaced.example   \r\n"
      "0:0:0:0:0:0:0:1 long.example";
  HostsTable table = ParseHosts(kHosts);
  struct Case {
    std::string name;
    std::vector<std::string> want;
  };
  // "the" is a word from the trailing comment and must not have become a name.
  const Case cases[] = {
      {"localhost", {"127.0.0.1", "::1"}},
      {"api.example", {"10.0.0.1", "fd00::1", "10.0.0.2"}},
      {"API.EXAMPLE.", {"10.0.0.1", "fd00::1", "10.0.0.2"}},
      {"api-alias", {"10.0.0.1"}},
      {"ip6-localhost", {"::1"}},
      {"link.example", {"fe80::1%eth0"}},
      {"spaced.example", {"10.0.0.5"}},
      {"long.example", {"::1"}},
      {"commented.example", {}},
      {"bogus.example", {}},
      {"leading-zero.example", {}},
      {"the", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(table.Lookup(c.name), ElementsAreArray(c.want));
  }
}

TEST(HostsFileTest, MissingFileIsEmpty) {
  tarvex::testing::TempDir dir;
  // This lookup has to come before the write below, which creates the same file.
  EXPECT_TRUE(LoadHostsFile(dir.Path("hosts")).Lookup("localhost").empty());
  EXPECT_THAT(LoadHostsFile(dir.Write("hosts", "10.1.2.3 db\n")).Lookup("db"),
              ElementsAreArray({"10.1.2.3"}));
}

}  // namespace
}  // namespace tarvex::resolver
