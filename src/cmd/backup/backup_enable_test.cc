#include "cmd/backup/backup_enable.h"

#include <boost/json/serialize.hpp>

#include "cmd/backup/snapshot_fixture_test.h"

namespace tarvex::cmd::backup {
namespace {

namespace json = boost::json;

class ScheduleCommandTest : public SnapshotCommandTest {};

TEST_F(ScheduleCommandTest, EnableTwiceThenDisableTwice) {
  SeedDRConfig();
  auto on = Run({"backup", "enable", "--include-cluster-resources=false"});
  ASSERT_TRUE(on.status.ok()) << on.message();
  EXPECT_EQ(on.out, "The periodic backup enabled successfully");
  json::object s = Stored("Schedule", "nightly-daily");
  EXPECT_EQ(
      json::serialize(s.at("spec")),
      R"({"schedule":"0 1 * * *","template":{"excludedNamespaces":["velero","kube-system"],"ttl":"720h0m0s","csiSnapshotTimeout":"2h0m0s","includeClusterResources":false}})");
  EXPECT_EQ(Run({"backup", "enable"}).message(), "cannot enable backup: the periodic backup already enabled");

  auto off = Run({"backup", "disable"});
  ASSERT_TRUE(off.status.ok()) << off.message();
  EXPECT_EQ(off.out, "The periodic backup disabled successfully");
  EXPECT_TRUE(Stored("Schedule", "nightly-daily").empty());
  EXPECT_EQ(Run({"backup", "disable"}).message(),
            "could not disable backup: the periodic backup already disabled");
}

TEST_F(ScheduleCommandTest, UnreadableSettingsStopBothCommands) {
  for (const char* verb : {"enable", "disable"}) {
    auto o = Run({"backup", verb});
    EXPECT_EQ(o.message(),
              "cannot get secret \"disaster-recovery-config\" from namespace \"velero\": secrets "
              "\"disaster-recovery-config\" not found")
        << verb;
  }
  SeedDRConfig({{"SCHEDULEDEFAULTNAME", "daily"}, {"SCHEDULEEXPR", "@daily"}, {"RETENTION", "30d"}});
  EXPECT_EQ(Run({"backup", "enable"}).message(),
            "cannot parse the attibute RETENTION value 30d from the secret disaster-recovery-config err: "
            "time: unknown "
            "unit \"d\" in duration \"30d\"");
}

TEST_F(ScheduleCommandTest, EmptyPrefixNamesTheScheduleAlone) {
  SeedDRConfig({{"SCHEDULEDEFAULTNAME", "daily"},
                {"SCHEDULEEXPR", "@every 24h"},
                {"RETENTION", "1h30m"},
                {"BACKUPPREFIXNAME", ""},
                {"EXCLUDENAMESPACE", ""}});
  ASSERT_TRUE(Run({"backup", "enable", "--include-cluster-resources="}).status.ok());
  json::object s = Stored("Schedule", "daily");
  EXPECT_EQ(json::serialize(s.at("spec")),
            R"({"schedule":"@every 24h","template":{"ttl":"1h30m0s","csiSnapshotTimeout":"2h0m0s"}})");
}

}  // namespace
}  // namespace tarvex::cmd::backup
