#include <gtest/gtest.h>

#include "backup/client_fixture_test.h"
#include "backup/records.h"
#include "encoding/json_writer.h"

namespace tarvex::backup {
namespace {

using tarvex::testing::VeleroObject;

class RestoreHistoryTest : public VeleroClusterTest {
 protected:
  std::vector<std::string> Remaining() {
    std::vector<std::string> names;
    auto list = server_.ListObjects("velero.io/v1", "Restore", "velero");
    if (list.ok())
      for (const auto& r : *list) names.push_back(kube::Name(r));
    return names;
  }
};

TEST_F(RestoreHistoryTest, OldestFirstWithStartAndCompletion) {
  Seed(VeleroObject("Restore", "second", "InProgress", "2026-12-31T09:00:00Z", "2026-12-31T09:00:02Z"));
  Seed(VeleroObject("Restore", "first", "Completed", "2026-12-30T09:00:00Z", "2026-12-30T09:00:02Z",
                    "2026-12-30T09:10:00Z"));
  auto out = client_->RestoreHistory();
  ASSERT_TRUE(out.ok()) << out.error().Message();
  encoding::JSONOptions compact;
  compact.indent = 0;
  EXPECT_EQ(
      encoding::ToJSON(RestoreListOutputNode(*out), compact),
      R"({"Namespace":"velero","items":[)"
      R"({"name":"first","status":"Completed","start_time":"2026-12-30T09:00:02Z","completion_time":"2026-12-30T09:10:00Z"},)"
      R"({"name":"second","status":"InProgress","start_time":"2026-12-31T09:00:02Z"}]})"
      "\n");
}

TEST_F(RestoreHistoryTest, EmptyHistoryDeletesNothing) {
  auto out = client_->RestoreHistory();
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(out->Items.empty());
  server_.ClearRequests();
  EXPECT_TRUE(client_->DeleteRestores({[](deleteRestoreOptions& o) { o.all = true; }}).ok());
  for (const auto& r : server_.Requests()) EXPECT_NE(r.method, "DELETE");
}

TEST_F(RestoreHistoryTest, DeletesByTrimmedNameOrAll) {
  for (const char* name : {"r1", "r2", "R1"})
    Seed(VeleroObject("Restore", name, "Completed", "2026-12-31T09:00:00Z"));
  ASSERT_TRUE(client_->DeleteRestores({[](deleteRestoreOptions& o) { o.names = {" r1 ", "nothing"}; }}).ok());
  auto left = Remaining();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"R1", "r2"}));
  ASSERT_TRUE(client_->DeleteRestores({[](deleteRestoreOptions& o) { o.all = true; }}).ok());
  EXPECT_TRUE(Remaining().empty());
}

TEST_F(RestoreHistoryTest, DeletionFailuresKeepTheClustersText) {
  // Gone between the listing and the deletion.
  Seed(VeleroObject("Restore", "r1", "Completed", "2026-12-31T09:00:00Z"));
  server_.AddFault({"DELETE",
                    "/apis/velero.io/v1/namespaces/velero/restores/r1",
                    {},
                    404,
                    "restores.velero.io \"r1\" not found"});
  auto st = client_->DeleteRestores({[](deleteRestoreOptions& o) { o.names = {"r1"}; }});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), "restores.velero.io \"r1\" not found");
}

}  // namespace
}  // namespace tarvex::backup
