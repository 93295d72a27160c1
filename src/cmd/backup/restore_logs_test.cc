#include "cmd/backup/restore_logs.h"

#include <signal.h>

#include <boost/json/parse.hpp>

#include "cli/exit_status.h"
#include "cmd/backup/snapshot_fixture_test.h"
#include "support/fake_clock.h"

namespace tarvex::cmd::backup {
namespace {

namespace json = boost::json;
using tarvex::testing::VeleroObject;

// A namespace where no Velero answers download requests, as -n can name.
class RestoreLogsCommandTest : public SnapshotCommandTest {
 protected:
  void SetUp() override {
    SnapshotCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        server_.Seed(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"elsewhere"}})"))
            .ok());
    json::object restore = VeleroObject("Restore", "r", "Completed", "2026-12-31T09:00:00Z");
    restore["metadata"].as_object()["namespace"] = "elsewhere";
    ASSERT_TRUE(server_.Seed(restore).ok());
  }
  bool RequestsLeft() {
    return !server_.ListObjects("velero.io/v1", "DownloadRequest", "elsewhere")->empty();
  }
};

TEST_F(RestoreLogsCommandTest, TimeoutBoundsTheWaitForVelero) {
  tarvex::testing::FakeClock clock;
  opts_.Clock = &clock;
  tarvex::testing::TimePassing passing(clock);
  auto o = Run({"restore", "logs", "r", "-n", "elsewhere", "--timeout", "90s"});
  EXPECT_EQ(
      o.message(),
      "could not get restore logs: cannot stream restore logs: Velero did not answer the download request in "
      "1m30s; check that Velero runs in namespace \"elsewhere\"");
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(RequestsLeft());
  EXPECT_EQ(Run({"restore", "logs", "r", "--timeout=0s"}).message(),
            "--timeout must be greater than 0s, not 0s");
  EXPECT_EQ(Run({"restore", "logs", "r", "--timeout=-1m"}).message(),
            "--timeout must be greater than 0s, not -1m0s");
}

// "." and ".." would climb the request path where a proxy normalises it;
// they are refused before any request (the reason goes to the log).
TEST_F(RestoreLogsCommandTest, DotsAsNameOrNamespaceSendNoRequest) {
  server_.ClearRequests();
  EXPECT_EQ(Run({"restore", "logs", "."}).message(),
            "could not get restore logs: cannot stream restore logs: unable to perform the operation");
  EXPECT_EQ(Run({"restore", "logs", "r", "-n", ".."}).message(),
            "could not get restore logs: cannot stream restore logs: unable to perform the operation");
  for (const auto& r : server_.Requests())
    EXPECT_EQ(r.target.find("velero.io"), std::string::npos) << r.target;
}

// Ctrl-C while waiting: the request is taken away, then the command ends
// as the signal ends a process (128 + 2), without an error line.
class InterruptedClock : public tarvex::testing::FakeClock {
 public:
  void Sleep(Duration) override { ::raise(SIGINT); }
};

TEST_F(RestoreLogsCommandTest, InterruptEndsWithTheSignalsStatusAndLeavesNoRequest) {
  InterruptedClock clock;
  opts_.Clock = &clock;
  auto o = Run({"restore", "logs", "r", "-n", "elsewhere"});
  ASSERT_FALSE(o.status.ok());
  const cli::ExitStatus* status = cli::AsExitStatus(o.status.error());
  ASSERT_NE(status, nullptr) << o.message();
  EXPECT_EQ(status->Code(), 130);
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(RequestsLeft());
}

}  // namespace
}  // namespace tarvex::cmd::backup
