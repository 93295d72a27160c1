#include "cmd/backup/list.h"

#include <boost/json/parse.hpp>

#include "cmd/backup/snapshot_fixture_test.h"

namespace tarvex::cmd::backup {
namespace {

using tarvex::testing::VeleroObject;

class ListCommandTest : public SnapshotCommandTest {
 protected:
  void SeedBackups() {
    ASSERT_TRUE(server_
                    .Seed(VeleroObject("Backup", "nightly-20261231", "Completed", "2026-12-31T01:00:00Z",
                                       "2026-12-31T01:00:04Z", "2027-12-31T01:00:04Z"))
                    .ok());
    ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "a", "New", "2026-12-31T09:00:00Z")).ok());
  }
};

TEST_F(ListCommandTest, TablePrintsOldestFirstWithLocalTimes) {
  SeedBackups();
  auto o = Run({"list"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  EXPECT_EQ(o.out,
            "NAME              STATUS     CREATION                       EXPIRATION\n"
            "nightly-20261231  Completed  2026-12-31 01:00:04 +0000 UTC  2027-12-31 01:00:04 +0000 UTC\n"
            "a                 New        <nil>                          <nil>\n");
  auto bare = Run({"list", "--no-headers"});
  EXPECT_EQ(bare.out,
            "nightly-20261231  Completed  2026-12-31 01:00:04 +0000 UTC  2027-12-31 01:00:04 +0000 UTC\n"
            "a                 New        <nil>                          <nil>\n");
}

TEST_F(ListCommandTest, EmptyNamespacePrintsTheHeaderOrNothing) {
  EXPECT_EQ(Run({"list"}).out, "NAME  STATUS  CREATION  EXPIRATION\n");
  auto bare = Run({"list", "--no-headers"});
  ASSERT_TRUE(bare.status.ok());
  EXPECT_EQ(bare.out, "");
}

TEST_F(ListCommandTest, RecordsAsJSONOrYAMLForScripts) {
  SeedBackups();
  EXPECT_EQ(Run({"list", "-o", "json"}).out,
            "{\n"
            "    \"Namespace\": \"velero\",\n"
            "    \"items\": [\n"
            "        {\n"
            "            \"name\": \"nightly-20261231\",\n"
            "            \"status\": \"Completed\",\n"
            "            \"creation\": \"2026-12-31T01:00:04Z\",\n"
            "            \"expiration\": \"2027-12-31T01:00:04Z\"\n"
            "        },\n"
            "        {\n"
            "            \"name\": \"a\",\n"
            "            \"status\": \"New\"\n"
            "        }\n"
            "    ]\n"
            "}\n");
  EXPECT_EQ(Run({"list", "-o", "yaml"}).out,
            "Namespace: velero\n"
            "items:\n"
            "- name: nightly-20261231\n"
            "  status: Completed\n"
            "  creation: \"2026-12-31T01:00:04Z\"\n"
            "  expiration: \"2027-12-31T01:00:04Z\"\n"
            "- name: a\n"
            "  status: New\n");
  EXPECT_EQ(
      Run({"list", "-o", "wide"}).message(),
      "invalid argument \"wide\" for \"-o, --output\" flag: output needs to be one of [table,json,yaml]");
}

TEST_F(ListCommandTest, OtherNamespaceIsAskedFor) {
  ASSERT_TRUE(
      server_.Seed(boost::json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"dr"}})"))
          .ok());
  auto o = Run({"list", "-n", "dr", "--no-headers"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  bool asked = false;
  for (const auto& r : server_.Requests())
    asked |= r.target.rfind("/apis/velero.io/v1/namespaces/dr/backups", 0) == 0;
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace tarvex::cmd::backup
