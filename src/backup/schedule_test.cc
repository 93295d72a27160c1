#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "backup/client_fixture_test.h"

namespace tarvex::backup {
namespace {

namespace json = boost::json;

class ScheduleTest : public VeleroClusterTest {
 protected:
  static std::vector<ScheduleOptionHandler> Config(std::string prefix, std::optional<bool> cluster,
                                                   std::string cron = "0 1 * * *") {
    return {[](scheduleOption& o) { o.name = "daily"; },
            [](scheduleOption& o) { o.ttl = std::chrono::hours(720); },
            [cron](scheduleOption& o) { o.schedule = cron; },
            [prefix](scheduleOption& o) { o.prefixName = prefix; },
            [](scheduleOption& o) {
              o.excludeNamespace = {"velero", "kube-system"};
            },
            [](scheduleOption& o) { o.csiSnapshotTimeout = std::chrono::hours(2); },
            [cluster](scheduleOption& o) { o.includeClusterResources = cluster; }};
  }
};

TEST_F(ScheduleTest, EnableCreatesTheScheduleUnderPrefixAndName) {
  struct Case {
    const char* prefix;
    std::optional<bool> cluster;
    const char* name;
    const char* want_spec;
  } cases[] = {
      {"nightly-", true, "nightly-daily",
       R"({"schedule":"0 1 * * *","template":{"excludedNamespaces":["velero","kube-system"],"ttl":"720h0m0s","csiSnapshotTimeout":"2h0m0s","includeClusterResources":true}})"},
      {"", std::nullopt, "daily",
       R"({"schedule":"0 1 * * *","template":{"excludedNamespaces":["velero","kube-system"],"ttl":"720h0m0s","csiSnapshotTimeout":"2h0m0s"}})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(client_->Enable(Config(c.prefix, c.cluster)).ok()) << c.name;
    json::object s = Stored("Schedule", c.name);
    EXPECT_EQ(json::serialize(s.at("spec")), c.want_spec);
  }
}

TEST_F(ScheduleTest, EnableTwiceKeepsTheFirstSchedule) {
  ASSERT_TRUE(client_->Enable(Config("", true)).ok());
  auto again = client_->Enable(Config("", true, "not even cron"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(), "the periodic backup already enabled");
  EXPECT_EQ(kube::StringField(Stored("Schedule", "daily"), {"spec", "schedule"}), "0 1 * * *");
}

TEST_F(ScheduleTest, DisableRemovesOnlyTheSchedule) {
  ASSERT_TRUE(client_->Enable(Config("nightly-", true)).ok());
  Seed(
      tarvex::testing::VeleroObject("Backup", "nightly-daily-20261231", "Completed", "2026-12-31T01:00:00Z"));
  std::vector<ScheduleOptionHandler> name_and_prefix = {[](scheduleOption& o) { o.name = "daily"; },
                                                        [](scheduleOption& o) { o.prefixName = "nightly-"; }};
  ASSERT_TRUE(client_->Disable(name_and_prefix).ok());
  EXPECT_TRUE(Stored("Schedule", "nightly-daily").empty());
  EXPECT_FALSE(Stored("Backup", "nightly-daily-20261231").empty());
  auto again = client_->Disable(name_and_prefix);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(), "the periodic backup already disabled");
}

TEST_F(ScheduleTest, OtherFailuresAreWrapped) {
  server_.AddFault(
      {"POST", "/apis/velero.io/v1/namespaces/velero/schedules", {}, 500, "connection to etcd lost"});
  auto enable = client_->Enable(Config("", true));
  ASSERT_FALSE(enable.ok());
  EXPECT_EQ(enable.error().Message(), "unable to enable backup: error connecting to the cluster");
  server_.AddFault({"DELETE", "/apis/velero.io/v1/namespaces/velero/schedules", {}, 403, "forbidden"});
  auto disable = client_->Disable(Config("", true));
  ASSERT_FALSE(disable.ok());
  EXPECT_EQ(disable.error().Message(), "unable to disable backup: unable to perform the operation");
}

}  // namespace
}  // namespace tarvex::backup
