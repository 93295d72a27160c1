#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <map>
#include <optional>
#include <sstream>

#include "backup/client_fixture_test.h"
#include "backup/records.h"
#include "encoding/json_writer.h"
#include "support/captured_log.h"
#include "util/timestamp.h"

namespace tarvex::backup {
namespace {

using tarvex::testing::VeleroObject;

class ListBackupTest : public VeleroClusterTest {};

std::vector<std::string> Names(const ListOutput& out) {
  std::vector<std::string> names;
  for (const auto& b : out.Items) names.push_back(b.Name);
  return names;
}

TEST_F(ListBackupTest, EmptyNamespaceListsNothing) {
  auto out = client_->ListBackup({});
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_EQ(out->Namespace, "velero");
  EXPECT_TRUE(out->Items.empty());
}

TEST_F(ListBackupTest, OldestResourceFirstAndPhaseFilterIgnoresCase) {
  // Listed by name by the server; the creation times say otherwise.
  Seed(VeleroObject("Backup", "a-newest", "Completed", "2026-12-31T09:00:00Z", "2026-12-31T09:00:01Z",
                    "2027-12-31T09:00:01Z"));
  Seed(VeleroObject("Backup", "b-oldest", "Completed", "2026-12-29T09:00:00Z", "2026-12-29T09:00:01Z"));
  Seed(VeleroObject("Backup", "c-middle", "Failed", "2026-12-30T09:00:00Z"));
  Seed(VeleroObject("Backup", "d-new", "", "2026-12-30T10:00:00Z"));
  auto all = client_->ListBackup({});
  ASSERT_TRUE(all.ok()) << all.error().Message();
  EXPECT_EQ(Names(*all), (std::vector<std::string>{"b-oldest", "c-middle", "d-new", "a-newest"}));
  auto completed = client_->ListBackup({[](backupListOption& o) { o.status = "completed"; }});
  ASSERT_TRUE(completed.ok());
  EXPECT_EQ(Names(*completed), (std::vector<std::string>{"b-oldest", "a-newest"}));
}

TEST_F(ListBackupTest, RecordsHoldStartAndExpiryWhenVeleroSetThem) {
  Seed(VeleroObject("Backup", "done", "Completed", "2026-12-31T09:00:00Z", "2026-12-31T09:00:05Z",
                    "2027-12-31T09:00:05Z"));
  Seed(VeleroObject("Backup", "waiting", "New", "2026-12-31T09:01:00Z"));
  auto out = client_->ListBackup({});
  ASSERT_TRUE(out.ok());
  ASSERT_EQ(out->Items.size(), 2u);
  const Backup& done = out->Items[0];
  ASSERT_TRUE(done.Creation && done.Expiration);
  EXPECT_EQ(util::FormatRFC3339(*done.Creation), "2026-12-31T09:00:05Z");
  EXPECT_EQ(util::FormatRFC3339(*done.Expiration), "2027-12-31T09:00:05Z");
  EXPECT_FALSE(out->Items[1].Creation);
  EXPECT_FALSE(out->Items[1].Expiration);
}

// Outside 1678-2262 a time used to overflow on the way into nanoseconds: a
// backup kept until 2300 listed as expired in 1715.
TEST_F(ListBackupTest, TimesFarOffKeepTheirYear) {
  Seed(VeleroObject("Backup", "kept", "Completed", "2026-12-31T09:00:00Z", "0001-01-01T00:00:00Z",
                    "2300-01-01T00:00:00Z"));
  Seed(VeleroObject("Backup", "forever", "Completed", "2026-12-31T09:01:00Z", "2026-12-31T09:01:00Z",
                    "9999-12-31T23:59:59Z"));
  auto out = client_->ListBackup({});
  ASSERT_TRUE(out.ok());
  ASSERT_EQ(out->Items.size(), 2u);
  EXPECT_EQ(util::FormatRFC3339(*out->Items[0].Creation), "0001-01-01T00:00:00Z");
  EXPECT_EQ(util::FormatRFC3339(*out->Items[0].Expiration), "2300-01-01T00:00:00Z");
  EXPECT_EQ(util::FormatRFC3339(*out->Items[1].Expiration), "9999-12-31T23:59:59Z");
}

TEST_F(ListBackupTest, JSONFormLeavesOutWhatIsEmpty) {
  Seed(VeleroObject("Backup", "done", "Completed", "2026-12-31T09:00:00Z", "2026-12-31T09:00:05Z"));
  Seed(VeleroObject("Backup", "fresh", "", "2026-12-31T09:01:00Z"));
  auto out = client_->ListBackup({});
  ASSERT_TRUE(out.ok());
  encoding::JSONOptions compact;
  compact.indent = 0;
  EXPECT_EQ(
      encoding::ToJSON(ListOutputNode(*out), compact),
      R"({"Namespace":"velero","items":[{"name":"done","status":"Completed","creation":"2026-12-31T09:00:05Z"},{"name":"fresh"}]})"
      "\n");
}

// The debug entries of both lists carry the record on the entry's own line.
TEST_F(ListBackupTest, DebugEntryHoldsTheListOnOneLine) {
  Seed(VeleroObject("Backup", "done", "Completed", "2026-12-31T09:00:00Z", "2026-12-31T09:00:05Z"));
  Seed(VeleroObject("Restore", "r", "Completed", "2026-12-31T09:10:00Z"));
  std::optional<tarvex::testing::CapturedLog> logged(std::in_place);
  auto backups = client_->ListBackup({});
  auto restores = client_->RestoreHistory();
  const std::string text = logged->Text();
  logged.reset();
  ASSERT_TRUE(backups.ok() && restores.ok());
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    boost::json::object entry = boost::json::parse(line).as_object();
    for (const char* key : {"backupList", "restoreList"})
      if (entry.contains(key)) fields[key] = std::string(entry.at(key).as_string());
  }
  EXPECT_EQ(
      fields["backupList"],
      R"({"Namespace":"velero","items":[{"name":"done","status":"Completed","creation":"2026-12-31T09:00:05Z"}]})");
  EXPECT_EQ(fields["restoreList"], R"({"Namespace":"velero","items":[{"name":"r","status":"Completed"}]})");
}

TEST_F(ListBackupTest, FailureNamesTheNamespace) {
  server_.AddFault({"GET", "/apis/velero.io/v1/namespaces/velero/backups", {}, 503, "etcd is unavailable"});
  auto out = client_->ListBackup({});
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().Message(),
            "cannot list backup from namespace velero: unable to perform the operation");
}

}  // namespace
}  // namespace tarvex::backup
