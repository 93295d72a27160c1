#include <boost/json/parse.hpp>

#include "cmd/backup/backup_describe.h"
#include "cmd/backup/restore_describe.h"
#include "cmd/backup/snapshot_fixture_test.h"

namespace tarvex::cmd::backup {
namespace {

namespace json = boost::json;

class DescribeCommandTest : public SnapshotCommandTest {
 protected:
  // A Velero object as Velero leaves it, with the stand-in's hands off.
  void Seed(const std::string& kind, const std::string& name, json::object spec, json::object status) {
    json::object obj = tarvex::testing::VeleroObject(kind, name, "", "2026-12-31T01:00:00Z");
    obj["spec"] = std::move(spec);
    obj["status"] = std::move(status);
    ASSERT_TRUE(server_.Seed(obj).ok());
  }
};

TEST_F(DescribeCommandTest, FailedAndPartiallyFailedBackups) {
  Seed("Backup", "partial",
       json::parse(R"({"excludedNamespaces":["velero","kube-system"],"includeClusterResources":true,
                       "ttl":"720h0m0s","storageLocation":"default"})")
           .as_object(),
       json::parse(R"({"phase":"PartiallyFailed","errors":3,"warnings":1,
                       "progress":{"totalItems":120,"itemsBackedUp":118},
                       "startTimestamp":"2026-12-31T01:00:04Z","completionTimestamp":"2026-12-31T01:05:00Z",
                       "expiration":"2027-01-30T01:00:04Z"})")
           .as_object());
  Seed("Backup", "failed",
       json::parse(R"({"includedNamespaces":["ferro"],"includeClusterResources":false})").as_object(),
       json::parse(R"({"phase":"Failed","failureReason":"the object store is not reachable",
                       "startTimestamp":"2026-12-31T02:00:00Z"})")
           .as_object());
  auto partial = Run({"backup", "describe", "partial"});
  ASSERT_TRUE(partial.status.ok()) << partial.message();
  EXPECT_EQ(partial.out,
            "Name:                 partial\n"
            "Namespace:            velero\n"
            "Phase:                PartiallyFailed\n"
            "Errors:               3\n"
            "Warnings:             1\n"
            "Validation errors:    <none>\n"
            "Failure reason:       <none>\n"
            "Items backed up:      118 of 120\n"
            "Included namespaces:  *\n"
            "Excluded namespaces:  velero, kube-system\n"
            "Included resources:   *\n"
            "Excluded resources:   <none>\n"
            "Cluster resources:    included\n"
            "TTL:                  720h0m0s\n"
            "Storage location:     default\n"
            "Started:              2026-12-31 01:00:04 +0000 UTC\n"
            "Completed:            2026-12-31 01:05:00 +0000 UTC\n"
            "Expiration:           2027-01-30 01:00:04 +0000 UTC\n");
  auto failed = Run({"backup", "describe", "failed"});
  ASSERT_TRUE(failed.status.ok()) << failed.message();
  for (const char* line : {"\nPhase:                Failed\n", "\nErrors:               0\n",
                           "\nFailure reason:       the object store is not reachable\n",
                           "\nItems backed up:      <none>\n", "\nIncluded namespaces:  ferro\n",
                           "\nCluster resources:    excluded\n", "\nTTL:                  <none>\n",
                           "\nStorage location:     <default>\n", "\nCompleted:            <nil>\n"})
    EXPECT_NE(failed.out.find(line), std::string::npos) << line << failed.out;
}

TEST_F(DescribeCommandTest, RestoreWithValidationErrorsNamesItsBackup) {
  Seed("Restore", "r-invalid", json::parse(R"({"backupName":"nosuch"})").as_object(),
       json::parse(R"({"phase":"FailedValidation",
                       "validationErrors":["Error retrieving backup: backup.velero.io \"nosuch\" not found",
                                           "second\u001b[2J problem"]})")
           .as_object());
  auto o = Run({"restore", "describe", "r-invalid"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  EXPECT_EQ(o.out,
            "Name:                 r-invalid\n"
            "Namespace:            velero\n"
            "Backup:               nosuch\n"
            "Phase:                FailedValidation\n"
            "Errors:               0\n"
            "Warnings:             0\n"
            "Validation errors:    Error retrieving backup: backup.velero.io \"nosuch\" not found\n"
            "                      second\\x1b[2J problem\n"
            "Failure reason:       <none>\n"
            "Items restored:       <none>\n"
            "Included namespaces:  *\n"
            "Excluded namespaces:  <none>\n"
            "Included resources:   *\n"
            "Excluded resources:   <none>\n"
            "Cluster resources:    auto\n"
            "Started:              <nil>\n"
            "Completed:            <nil>\n");
}

TEST_F(DescribeCommandTest, TheObjectItselfOrNotFound) {
  Seed("Backup", "b", json::object(), json::parse(R"({"phase":"Completed","errors":0})").as_object());
  auto j = Run({"backup", "describe", "b", "-o", "json"});
  ASSERT_TRUE(j.status.ok()) << j.message();
  json::object obj = json::parse(j.out).as_object();
  EXPECT_EQ(obj.at("kind"), "Backup");
  EXPECT_EQ(kube::StringField(obj, {"status", "phase"}), "Completed");
  auto y = Run({"backup", "describe", "b", "-o", "yaml"});
  EXPECT_TRUE(y.out.starts_with("apiVersion: velero.io/v1\nkind: Backup\nmetadata:\n  name: b\n")) << y.out;

  struct Case {
    std::vector<std::string> args;
    const char* want;
  } cases[] = {
      {{"backup", "describe", "nosuch"}, "backup nosuch not found"},
      {{"restore", "describe", "nosuch", "-o", "json"}, "restore nosuch not found"},
      {{"backup", "describe"}, "accepts 1 arg(s), received 0"},
  };
  for (const Case& c : cases) {
    auto o = Run(c.args);
    EXPECT_EQ(o.message(), c.want);
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
}  // namespace tarvex::cmd::backup
