#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "backup/client_fixture_test.h"
#include "backup/errors.h"
#include "support/request_overlap.h"

namespace tarvex::backup {
namespace {

namespace json = boost::json;

using tarvex::testing::VeleroObject;

class RestoreTest : public VeleroClusterTest {
 protected:
  void SetUp() override {
    VeleroClusterTest::SetUp();
    if (HasFatalFailure()) return;
    Seed(VeleroObject("Backup", "nightly", "Completed", "2026-12-31T01:00:00Z"));
  }
};

RestoreOptionHandler From(std::string backup) {
  return [backup](restoreOption& o) { o.backupName = backup; };
}
RestoreOptionHandler Wait() {
  return [](restoreOption& o) { o.wait = true; };
}

TEST_F(RestoreTest, RestoreCarriesExactlyTheOptionsGiven) {
  struct Case {
    const char* name;
    std::optional<bool> cluster_resources;
    std::optional<bool> node_ports;
    const char* want_spec;
  } cases[] = {
      {"plain", std::nullopt, std::nullopt, R"({"backupName":"nightly","excludedNamespaces":["velero"]})"},
      {"ports-false", std::nullopt, false,
       R"({"backupName":"nightly","excludedNamespaces":["velero"],"preserveNodePorts":false})"},
      {"both", true, true,
       R"({"backupName":"nightly","excludedNamespaces":["velero"],"includeClusterResources":true,"preserveNodePorts":true})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        client_
            ->Restore(c.name, {From("nightly"), [](restoreOption& o) { o.excludedNamespaces = {"velero"}; },
                               [&](restoreOption& o) {
                                 o.includeClusterResources = c.cluster_resources;
                                 o.preserveNodePorts = c.node_ports;
                               }})
            .ok());
    json::object r = Stored("Restore", c.name);
    EXPECT_EQ(json::serialize(r.at("spec")), c.want_spec) << c.name;
    EXPECT_EQ(kube::StringField(r, {"metadata", "generateName"}), c.name);
  }
}

TEST_F(RestoreTest, WaitEndsWithTheFinalPhase) {
  velero_.SetFinalPhase("partial", "PartiallyFailed");
  auto partial = client_->Restore("partial", {From("nightly"), Wait()});
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(partial.error().Message(), "restore PartiallyFailed");
  EXPECT_TRUE(client_->Restore("done", {From("nightly"), Wait()}).ok());
  EXPECT_EQ(kube::StringField(Stored("Restore", "done"), {"status", "phase"}), "Completed");
}

TEST_F(RestoreTest, WaitHoldsAcrossAnExpiredVersionAndEndsOnDeletion) {
  velero_.SetBeforeFinish([](kubeserver::KubeServer& server, const std::string& name) {
    server.Store().CompactHistory();
    server.CloseWatches();
    if (name == "gone") {
      (void)server.DeleteObject("velero.io/v1", "Restore", "velero", name);
      return false;
    }
    return true;
  });
  auto expired = client_->Restore("expired", {From("nightly"), Wait()});
  EXPECT_TRUE(expired.ok()) << expired.error().Message();
  // Deleted while the watch was down: only the fresh list shows it is gone.
  auto gone = client_->Restore("gone", {From("nightly"), Wait()});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().Message(), "resource delete");
}

// Velero accepts a restore from a backup that is not there and fails it
// later in validation: the client looks the backup up first and creates
// nothing without it.
TEST_F(RestoreTest, BackupThatIsNotThereIsNamedAndNothingIsCreated) {
  for (bool wait : {false, true}) {
    auto st = client_->Restore("r", {From("nosuch"), [wait](restoreOption& o) { o.wait = wait; }});
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().Message(), "cannot restore: backup \"nosuch\" not found in namespace \"velero\"");
    EXPECT_TRUE(st.error().Is(ErrNotFound()));
  }
  EXPECT_TRUE(server_.ListObjects("velero.io/v1", "Restore", "velero")->empty());
}

// A wait looks the backup up while its watch lists the restores, not a
// round trip before: the server holds the look-up until the list arrived.
TEST_F(RestoreTest, WaitLooksTheBackupUpWhileItListsTheRestores) {
  tarvex::testing::RequestOverlap overlap(server_, {"backups", "get"}, {"restores", "list"});
  auto st = client_->Restore("together", {From("nightly"), Wait()});
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_TRUE(overlap.Overlapped());
}

TEST_F(RestoreTest, TakenNameIsReportedAsSuch) {
  ASSERT_TRUE(client_->Restore("r", {From("nightly")}).ok());
  auto again = client_->Restore("r", {From("nightly")});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(), "cannot restore: name already exists");
}

}  // namespace
}  // namespace tarvex::backup
