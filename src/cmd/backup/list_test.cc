#include "cmd/backup/list.h"

#include <algorithm>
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

// The objects themselves in a kubectl-style List, so that a script's paths
// are those of Velero's documentation (.items[].status.phase).
TEST_F(ListCommandTest, VeleroObjectsAsAListForScripts) {
  SeedBackups();
  auto o = Run({"list", "-o", "json"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  boost::json::object doc = boost::json::parse(o.out).as_object();
  EXPECT_EQ(doc.at("apiVersion"), "v1");
  EXPECT_EQ(doc.at("kind"), "List");
  const auto& items = doc.at("items").as_array();
  ASSERT_EQ(items.size(), 2u);
  const auto& first = items[0].as_object();
  EXPECT_EQ(first.at("apiVersion"), "velero.io/v1");
  EXPECT_EQ(first.at("kind"), "Backup");
  EXPECT_EQ(kube::Name(first), "nightly-20261231");
  EXPECT_EQ(kube::StringField(first, {"status", "phase"}), "Completed");
  // As the server wrote them, fractions and all.
  EXPECT_EQ(kube::StringField(first, {"status", "startTimestamp"}), "2026-12-31T01:00:04Z");
  EXPECT_EQ(kube::StringField(first, {"status", "expiration"}), "2027-12-31T01:00:04Z");
  EXPECT_EQ(kube::Name(items[1].as_object()), "a");
  EXPECT_FALSE(doc.contains("Namespace"));

  auto yaml = Run({"list", "-o", "yaml"});
  ASSERT_TRUE(yaml.status.ok()) << yaml.message();
  EXPECT_TRUE(yaml.out.starts_with("apiVersion: v1\nitems:\n- apiVersion: velero.io/v1\n  kind: Backup\n"))
      << yaml.out;
  EXPECT_NE(yaml.out.find("\n    name: nightly-20261231\n"), std::string::npos) << yaml.out;
  EXPECT_TRUE(yaml.out.ends_with("kind: List\nmetadata:\n  resourceVersion: \"\"\n")) << yaml.out;

  EXPECT_EQ(Run({"list", "-o", "xml"}).message(),
            "invalid argument \"xml\" for \"-o, --output\" flag: output needs to be one of "
            "[table,wide,json,yaml]");
}

TEST_F(ListCommandTest, WideAddsErrorsAndWarnings) {
  SeedBackups();
  auto failed =
      VeleroObject("Backup", "partial", "PartiallyFailed", "2026-12-31T10:00:00Z", "2026-12-31T10:00:01Z");
  failed["status"].as_object()["errors"] = 3;
  failed["status"].as_object()["warnings"] = 12;
  ASSERT_TRUE(server_.Seed(failed).ok());
  auto o = Run({"list", "-o", "wide"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  EXPECT_EQ(
      o.out,
      "NAME              STATUS           CREATION                       EXPIRATION                     "
      "ERRORS  WARNINGS\n"
      "nightly-20261231  Completed        2026-12-31 01:00:04 +0000 UTC  2027-12-31 01:00:04 +0000 UTC  0"
      "       0\n"
      "a                 New              <nil>                          <nil>                          0"
      "       0\n"
      "partial           PartiallyFailed  2026-12-31 10:00:01 +0000 UTC  <nil>                          3"
      "       12\n");
}

// Names and phases come from the cluster: whatever they hold prints as one
// cell of one row, with nothing for the terminal to act on.
TEST_F(ListCommandTest, CellsFromTheClusterCannotSteerTheTerminalOrForgeRows) {
  ASSERT_TRUE(server_
                  .Seed(VeleroObject("Backup", "evil", "Completed\x1b]0;PWNED\a\x1b[2J\nforged\tRow",
                                     "2026-12-31T01:00:00Z"))
                  .ok());
  for (const char* format : {"table", "wide"}) {
    auto o = Run({"list", "-o", format, "--no-headers"});
    ASSERT_TRUE(o.status.ok()) << o.message();
    EXPECT_TRUE(o.out.starts_with("evil  Completed\\x1b]0;PWNED\\a\\x1b[2J\\nforged\\tRow  <nil>")) << o.out;
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << format;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << format;
  }
  // JSON keeps the data, escaped by its own rules.
  auto json = Run({"list", "-o", "json"});
  EXPECT_EQ(
      kube::StringField(boost::json::parse(json.out).at("items").at(0).as_object(), {"status", "phase"}),
      "Completed\x1b]0;PWNED\a\x1b[2J\nforged\tRow");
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
