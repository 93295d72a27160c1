#include <gtest/gtest.h>

#include "backup/client_fixture_test.h"
#include "backup/errors.h"

namespace tarvex::backup {
namespace {

namespace json = boost::json;
using tarvex::testing::VeleroObject;

class DeleteBackupsTest : public VeleroClusterTest {
 protected:
  void SetUp() override {
    VeleroClusterTest::SetUp();
    if (HasFatalFailure()) return;
    int minute = 0;
    for (const char* name : {"a", "b", "B", "c"})
      Seed(VeleroObject("Backup", name, "Completed", "2026-12-31T09:0" + std::to_string(minute++) + ":00Z"));
  }
  // The backups named by the DeleteBackupRequests sent, in order.
  std::vector<std::string> Requested() {
    std::vector<std::string> names;
    auto requests = server_.ListObjects("velero.io/v1", "DeleteBackupRequest", "velero");
    if (!requests.ok()) return names;
    for (const auto& r : *requests) names.push_back(kube::StringField(r, {"spec", "backupName"}));
    std::sort(names.begin(), names.end());
    return names;
  }
  static DeleteOptionFunc Names(std::vector<std::string> names) {
    return [names](deleteOptions& o) { o.names = names; };
  }
};

TEST_F(DeleteBackupsTest, NamesAreTrimmedAndCompareExactly) {
  ASSERT_TRUE(client_->DeleteBackups({Names({"a", "  b \t", "missing"})}).ok());
  EXPECT_EQ(Requested(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DeleteBackupsTest, AllSelectsEveryBackup) {
  ASSERT_TRUE(client_->DeleteBackups({[](deleteOptions& o) { o.all = true; }}).ok());
  EXPECT_EQ(Requested(), (std::vector<std::string>{"B", "a", "b", "c"}));
}

TEST_F(DeleteBackupsTest, NameMatchingNothingSendsNothing) {
  server_.ClearRequests();
  ASSERT_TRUE(client_->DeleteBackups({Names({"nothing"})}).ok());
  for (const auto& r : server_.Requests()) EXPECT_NE(r.method, "POST") << r.target;
}

TEST_F(DeleteBackupsTest, RequestIsFoundByLabelAndCanBeSentAgain) {
  // Velero keeps processed requests; a second deletion of the same backup
  // (after the first did not go through) must not collide with the first.
  server_.SetAdmission([](const kubeserver::AdmissionRequest&) { return std::nullopt; });
  ASSERT_TRUE(client_->DeleteBackups({Names({"c"})}).ok());
  // The stand-in Velero removes the backup after the call returned, as the
  // real one does; only then can a backup of the same name come back.
  ASSERT_TRUE(tarvex::testing::Eventually([&] { return Stored("Backup", "c").empty(); }));
  Seed(VeleroObject("Backup", "c", "Completed", "2026-12-31T09:05:00Z"));
  ASSERT_TRUE(client_->DeleteBackups({Names({"c"})}).ok());
  auto requests = server_.ListObjects("velero.io/v1", "DeleteBackupRequest", "velero");
  ASSERT_TRUE(requests.ok());
  ASSERT_EQ(requests->size(), 2u);
  for (const auto& r : *requests) {
    EXPECT_EQ(kube::Labels(r).at("velero.io/backup-name"), "c");
    EXPECT_EQ(kube::StringField(r, {"metadata", "name"}).rfind("c-", 0), 0u);
  }
}

TEST_F(DeleteBackupsTest, LongNamesGetTheLabelVeleroWrites) {
  std::string long_name(70, 'x');
  Seed(VeleroObject("Backup", long_name, "Completed", "2026-12-31T10:00:00Z"));
  ASSERT_TRUE(client_->DeleteBackups({Names({long_name})}).ok());
  auto requests = server_.ListObjects("velero.io/v1", "DeleteBackupRequest", "velero");
  ASSERT_TRUE(requests.ok());
  ASSERT_EQ(requests->size(), 1u);
  std::string label = kube::Labels(requests->front()).at("velero.io/backup-name");
  EXPECT_EQ(label.size(), 63u);
  EXPECT_EQ(label.substr(0, 57), long_name.substr(0, 57));
  EXPECT_EQ(kube::StringField(requests->front(), {"spec", "backupName"}), long_name);
}

TEST_F(DeleteBackupsTest, FailuresAreGatheredIntoOneError) {
  struct Case {
    std::vector<std::string> refusals;  // the admission's message per backup a, b, c
    const char* want;
  } cases[] = {
      {{"quota exceeded", "webhook down", "denied"}, "unable to perform the operation"},
      {{"quota exceeded", "connection reset by peer", "denied"},
       "[unable to perform the operation, error connecting to the cluster]"},
      {{"", "deletebackuprequests \"x\" not found", ""}, "resource not found"},
  };
  for (const Case& c : cases) {
    server_.SetAdmission(
        [&](const kubeserver::AdmissionRequest& req) -> std::optional<kubeserver::ApiStatus> {
          if (req.operation != "CREATE" || req.type.kind != "DeleteBackupRequest") return std::nullopt;
          std::string backup = kube::StringField(req.object, {"spec", "backupName"});
          size_t i = backup == "a" ? 0 : backup == "b" ? 1 : 2;
          if (backup == "B" || c.refusals[i].empty()) return std::nullopt;
          return tarvex::testing::Forbidden(c.refusals[i]);
        });
    auto st = client_->DeleteBackups({Names({"a", "b", "c"})});
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace tarvex::backup
