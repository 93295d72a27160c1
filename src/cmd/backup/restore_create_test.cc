#include "cmd/backup/restore_create.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "cmd/backup/snapshot_fixture_test.h"

namespace tarvex::cmd::backup {
namespace {

namespace json = boost::json;
using tarvex::testing::VeleroObject;

class RestoreCommandTest : public SnapshotCommandTest {};

TEST_F(RestoreCommandTest, WithoutASnapshotTheNewestCompletedBackupIsUsed) {
  EXPECT_EQ(Run({"restore", "create", "r0"}).message(), "cannot find the backups in the cluster");
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "old", "Completed", "2026-12-29T01:00:00Z")).ok());
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "newer", "Completed", "2026-12-30T01:00:00Z")).ok());
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "newest-failed", "Failed", "2026-12-31T01:00:00Z")).ok());
  auto o = Run({"restore", "create", "r1", "--from-snapshot", "  "});
  ASSERT_TRUE(o.status.ok()) << o.message();
  EXPECT_EQ(o.out, "The restore request is submitted successfully");
  EXPECT_EQ(o.err, "Restoring from backup newer\n");
  json::object r = Stored("Restore", "r1");
  // No exclusions unless asked for, and the three-state fields left out.
  EXPECT_EQ(json::serialize(r.at("spec")), R"({"backupName":"newer"})");
}

// The chosen backup's name comes from the cluster: the line that names it
// cannot steer the terminal.
TEST_F(RestoreCommandTest, TheChosenBackupIsNamedWithItsControlCharactersEscaped) {
  ASSERT_TRUE(
      server_.Seed(VeleroObject("Backup", "zz\x1b]0;PWN\ax", "Completed", "2026-12-29T01:00:00Z")).ok());
  auto o = Run({"restore", "create", "r1"});
  EXPECT_TRUE(o.err.starts_with("Restoring from backup zz\\x1b]0;PWN\\ax\n")) << o.err;
}

TEST_F(RestoreCommandTest, NamedSnapshotThatIsNotThereFailsBeforeAnythingIsCreated) {
  auto o = Run({"restore", "create", "r", "--from-snapshot", "nosuch"});
  EXPECT_EQ(o.message(),
            "could not restore backup: cannot restore: backup \"nosuch\" not found in namespace \"velero\"");
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(Names("Restore").empty());
}

TEST_F(RestoreCommandTest, FlagsReachTheRestore) {
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "old", "Completed", "2026-12-29T01:00:00Z")).ok());
  auto o = Run({"restore", "create", "r", "-s", "old", "-e", "velero", "--include-namespaces=a,b",
                "--preserve-nodeports=false", "--include-cluster-resources=T"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  EXPECT_EQ(
      json::serialize(Stored("Restore", "r").at("spec")),
      R"({"backupName":"old","excludedNamespaces":["velero"],"includedNamespaces":["a","b"],"includeClusterResources":true,"preserveNodePorts":false})");
}

TEST_F(RestoreCommandTest, WaitReportsTheFinalPhase) {
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "b", "Completed", "2026-12-29T01:00:00Z")).ok());
  velero_.SetFinalPhase("r", "PartiallyFailed");
  EXPECT_EQ(Run({"restore", "create", "r", "-s", "b", "--wait"}).message(),
            "could not restore backup: restore PartiallyFailed");
  EXPECT_EQ(Run({"restore", "create", "r", "-s", "b"}).message(),
            "could not restore backup: cannot restore: name already exists");
}

TEST_F(RestoreCommandTest, HistoryLogsAndDeletion) {
  ASSERT_TRUE(server_
                  .Seed(VeleroObject("Restore", "r-done", "Completed", "2026-12-30T01:00:00Z",
                                     "2026-12-30T01:00:01Z", "2026-12-30T01:05:00.5Z"))
                  .ok());
  ASSERT_TRUE(server_
                  .Seed(VeleroObject("Restore", "r-running", "InProgress", "2026-12-31T01:00:00Z",
                                     "2026-12-31T01:00:01Z"))
                  .ok());
  EXPECT_EQ(Run({"restore", "history"}).out,
            "NAME       STATUS      CREATION                       COMPLETION\n"
            "r-done     Completed   2026-12-30 01:00:01 +0000 UTC  2026-12-30 01:05:00.5 +0000 UTC\n"
            "r-running  InProgress  2026-12-31 01:00:01 +0000 UTC  <nil>\n");
  // The objects themselves, as a List, with each restore's source backup.
  auto listed = Run({"restore", "history", "-o", "json"});
  ASSERT_TRUE(listed.status.ok()) << listed.message();
  json::object doc = json::parse(listed.out).as_object();
  EXPECT_EQ(doc.at("kind"), "List");
  ASSERT_EQ(doc.at("items").as_array().size(), 2u);
  const json::object& done = doc.at("items").at(0).as_object();
  EXPECT_EQ(kube::Name(done), "r-done");
  EXPECT_EQ(kube::StringField(done, {"status", "completionTimestamp"}), "2026-12-30T01:05:00.5Z");
  auto yaml = Run({"restore", "history", "-o", "yaml", "--no-headers"});
  EXPECT_TRUE(yaml.out.starts_with("apiVersion: v1\nitems:\n- apiVersion: velero.io/v1\n  kind: Restore\n"))
      << yaml.out;
  json::object wide_seed = VeleroObject("Restore", "r-partial", "PartiallyFailed", "2026-12-31T02:00:00Z");
  wide_seed["spec"] = json::object{{"backupName", "nightly"}};
  wide_seed["status"].as_object()["warnings"] = 2;
  ASSERT_TRUE(server_.Seed(wide_seed).ok());
  EXPECT_EQ(
      Run({"restore", "history", "-o", "wide", "--no-headers"}).out,
      "r-done     Completed        2026-12-30 01:00:01 +0000 UTC  2026-12-30 01:05:00.5 +0000 UTC  0  0  \n"
      "r-running  InProgress       2026-12-31 01:00:01 +0000 UTC  <nil>                            0  0  \n"
      "r-partial  PartiallyFailed  <nil>                          <nil>                            0  2  "
      "nightly\n");
  ASSERT_TRUE(server_.DeleteObject("velero.io/v1", "Restore", "velero", "r-partial").ok());

  velero_.SetRestoreLog("r-done", "level=info msg=\"restore completed\"\n");
  auto logs = Run({"restore", "logs", "r-done"});
  ASSERT_TRUE(logs.status.ok()) << logs.message();
  EXPECT_EQ(logs.out, "level=info msg=\"restore completed\"\n");
  auto running = Run({"restore", "logs", "r-running"});
  EXPECT_EQ(
      running.message(),
      "could not get restore logs: restore is in InProgress phase, logs are not available until the restore "
      "process completes");
  EXPECT_EQ(running.out, "");

  EXPECT_EQ(Run({"restore", "delete"}).message(),
            "delete command exactly accept one of: specific restore name(s) or --all flag");
  auto asked = Run({"restore", "delete", "r-done"}, "n\n");
  EXPECT_EQ(asked.out, "Are you sure you want to delete restore history? [y/n]\n");
  EXPECT_EQ(Names("Restore").size(), 2u);
  auto all = Run({"restore", "delete", "--all", "--force"});
  ASSERT_TRUE(all.status.ok()) << all.message();
  EXPECT_EQ(all.out, "The delete request is submitted successfully");
  EXPECT_TRUE(Names("Restore").empty());
}

}  // namespace
}  // namespace tarvex::cmd::backup
