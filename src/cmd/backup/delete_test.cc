#include "cmd/backup/delete.h"

#include "cmd/backup/snapshot_fixture_test.h"

namespace tarvex::cmd::backup {
namespace {

using tarvex::testing::VeleroObject;

constexpr const char* kQuestion = "Are you sure you want to delete backup? [y/n]\n";

class DeleteCommandTest : public SnapshotCommandTest {
 protected:
  void SetUp() override {
    SnapshotCommandTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"x", "y"})
      ASSERT_TRUE(server_.Seed(VeleroObject("Backup", name, "Completed", "2026-12-31T01:00:00Z")).ok());
  }
};

TEST_F(DeleteCommandTest, NamesOrAllExactlyOneBeforeAnyQuestion) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"delete"}, {"delete", "x", "--all"}}) {
    auto o = Run(args, "y\n");
    EXPECT_EQ(o.message(), "delete command exactly accept one of: specific backup name(s) or --all flag");
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(DeleteCommandTest, AnswersDecide) {
  struct Case {
    std::vector<std::string> args;
    std::string answers;
    std::string want_out;
    std::string want_error;
    std::vector<std::string> want_requests;
  } cases[] = {
      {{"delete", "x"}, "n\n", kQuestion, "", {}},
      {{"delete", "x"}, "maybe\n\nyes\nno\nok\n", std::string(5, ' '), "enter valid option y/n", {}},
      {{"delete", "x"}, "", kQuestion, "error reading user input: EOF", {}},
      {{"delete", "x"},
       " Y \n",
       std::string(kQuestion) + "The delete request is submitted successfully",
       "",
       {"x"}},
      {{"delete", "x", "--force"}, "", "The delete request is submitted successfully", "", {"x"}},
      {{"delete", "nothing", "-f"}, "", "The delete request is submitted successfully", "", {}},
      {{"delete", "-af"}, "", "The delete request is submitted successfully", "", {"x", "y"}},
  };
  for (const Case& c : cases) {
    for (const auto& name : Names("DeleteBackupRequest"))
      (void)server_.DeleteObject("velero.io/v1", "DeleteBackupRequest", "velero", name);
    // Velero has deleted what an earlier case asked it to.
    for (const char* name : {"x", "y"}) {
      if (Stored("Backup", name).empty()) {
        ASSERT_TRUE(server_.Seed(VeleroObject("Backup", name, "Completed", "2026-12-31T01:00:00Z")).ok());
      }
    }
    auto o = Run(c.args, c.answers);
    EXPECT_EQ(o.message(), c.want_error) << c.answers;
    std::string want_out = c.want_out == std::string(5, ' ') ? [] {
      std::string s;
      for (int i = 0; i < 5; ++i) s += kQuestion;
      return s;
    }()
                                                             : c.want_out;
    EXPECT_EQ(o.out, want_out);
    std::vector<std::string> requested;
    auto list = server_.ListObjects("velero.io/v1", "DeleteBackupRequest", "velero");
    for (const auto& r : *list) requested.push_back(kube::StringField(r, {"spec", "backupName"}));
    std::sort(requested.begin(), requested.end());
    EXPECT_EQ(requested, c.want_requests) << c.args.back() << " " << c.answers << o.message();
    // Velero's part comes after the command: wait for it before the next case.
    EXPECT_TRUE(tarvex::testing::Eventually([&] {
      for (const auto& name : c.want_requests)
        if (!Stored("Backup", name).empty()) return false;
      return true;
    }));
  }
}

}  // namespace
}  // namespace tarvex::cmd::backup
