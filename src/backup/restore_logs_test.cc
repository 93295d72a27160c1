#include <gtest/gtest.h>
#include <signal.h>

#include <boost/json/parse.hpp>
#include <iostream>
#include <optional>
#include <sstream>

#include "backup/client_fixture_test.h"
#include "kubeserver/http_server.h"
#include "log/logger.h"
#include "support/fake_clock.h"
#include "support/loopback_server.h"
#include "util/interrupt_hold.h"

namespace tarvex::backup {
namespace {

namespace json = boost::json;
using tarvex::testing::VeleroObject;

class RestoreLogsTest : public VeleroClusterTest {
 protected:
  util::Status Logs(const std::string& name, std::ostringstream& out,
                    std::chrono::nanoseconds timeout = std::chrono::nanoseconds::zero()) {
    std::shared_ptr<kube::Interface> kube = connection_;
    return client_->RestoreLogs(name, {[kube](restoreLogOptions& o) { o.kubeClient = kube; },
                                       [&out](restoreLogOptions& o) { o.out = &out; },
                                       [timeout](restoreLogOptions& o) { o.answerTimeout = timeout; },
                                       // Overridden: the certificate is always checked.
                                       [](restoreLogOptions& o) { o.insecureSkipTLSVerify = true; }});
  }
};

TEST_F(RestoreLogsTest, FinishedRestoresHaveTheirLogPrintedAsStored) {
  std::string log;
  for (int i = 0; i < 2000; ++i)
    log += "time=\"2026-12-31T09:00:00Z\" level=info msg=\"restored item " + std::to_string(i) + "\"\n";
  for (const char* phase : {"Completed", "PartiallyFailed", "Failed"}) {
    std::string name = std::string("r-") + phase;
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Seed(VeleroObject("Restore", name, phase, "2026-12-31T09:00:00Z"));
    velero_.SetRestoreLog(name, log);
    std::ostringstream out;
    auto st = Logs(name, out);
    ASSERT_TRUE(st.ok()) << phase << ": " << st.error().Message();
    EXPECT_EQ(out.str(), log) << phase;
  }
}

// A log uploaded in parts is several gzip members one after the other;
// each is printed, as zcat prints them.
TEST_F(RestoreLogsTest, EveryGzipMemberOfTheLogIsPrinted) {
  Seed(VeleroObject("Restore", "r", "Completed", "2026-12-31T09:00:00Z"));
  velero_.SetRestoreLogBody("r", tarvex::testing::Gzip("part one\n") + tarvex::testing::Gzip("") +
                                     tarvex::testing::Gzip(std::string(100000, 'x') + "\npart three\n"));
  std::ostringstream out;
  auto st = Logs("r", out);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(out.str(), "part one\n" + std::string(100000, 'x') + "\npart three\n");
}

TEST_F(RestoreLogsTest, UnfinishedRestoreHasNoLogYet) {
  struct Case {
    const char* phase;
    const char* want;
  } cases[] = {
      {"InProgress",
       "restore is in InProgress phase, logs are not available until the restore process completes"},
      {"FailedValidation",
       "restore is in FailedValidation phase, logs are not available until the restore process completes"},
      {"", "restore is in  phase, logs are not available until the restore process completes"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "r" + std::to_string(n++);
    Seed(VeleroObject("Restore", name, c.phase, "2026-12-31T09:00:00Z"));
    std::ostringstream out;
    auto st = Logs(name, out);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().Message(), c.want);
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_TRUE(server_.ListObjects("velero.io/v1", "DownloadRequest", "velero")->empty());
}

TEST_F(RestoreLogsTest, FailuresAreMapped) {
  Seed(VeleroObject("Restore", "no-log", "Completed", "2026-12-31T09:00:00Z"));
  Seed(VeleroObject("Restore", "untrusted", "Completed", "2026-12-31T09:00:00Z"));
  velero_.SetRestoreLog("untrusted", "secret plans\n");
  std::ostringstream out;
  auto missing = Logs("missing", out);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "cannot stream restore logs: resource not found");
  // The log server answers 404: Velero has no log for it.
  auto no_log = Logs("no-log", out);
  ASSERT_FALSE(no_log.ok());
  EXPECT_EQ(no_log.error().Message(), "cannot stream restore logs: resource not found");
  // A certificate the system does not trust is refused, whatever a caller
  // asked; the log entry of it keeps the download address's signature out.
  velero_.ServeLogsOverUntrustedHTTPS();
  std::ostringstream logged;
  log::SetOutput(logged, false);
  auto untrusted = Logs("untrusted", out);
  log::SetOutput(std::cerr, false);
  EXPECT_NE(logged.str().find("x509: certificate signed by unknown authority"), std::string::npos)
      << logged.str();
  EXPECT_EQ(logged.str().find(tarvex::testing::kDownloadSignature), std::string::npos) << logged.str();
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().Message(), "cannot stream restore logs: unable to perform the operation");
  EXPECT_EQ(out.str(), "");
  // Whatever the failure, the download requests are gone.
  EXPECT_TRUE(server_.ListObjects("velero.io/v1", "DownloadRequest", "velero")->empty());
}

TEST_F(RestoreLogsTest, DownloadRequestNamesTheRestoreAndIsDeletedAfterwards) {
  Seed(VeleroObject("Restore", "r", "Completed", "2026-12-31T09:00:00Z"));
  velero_.SetRestoreLog("r", "one line\n");
  server_.ClearRequests();
  std::ostringstream out;
  ASSERT_TRUE(Logs("r", out).ok());
  std::optional<json::object> sent;
  for (const auto& r : server_.Requests()) {
    if (r.method == "POST" && r.target.find("/downloadrequests") != std::string::npos)
      sent = json::parse(r.body).as_object();
  }
  ASSERT_TRUE(sent);
  std::string name = kube::Name(*sent);
  ASSERT_EQ(name.size(), 2u + 36u);
  EXPECT_EQ(name.substr(0, 2), "r-");
  EXPECT_EQ(name[2 + 14], '4');  // a random UUID
  EXPECT_EQ(kube::StringField(*sent, {"spec", "target", "kind"}), "RestoreLog");
  EXPECT_EQ(kube::StringField(*sent, {"spec", "target", "name"}), "r");
  EXPECT_TRUE(server_.ListObjects("velero.io/v1", "DownloadRequest", "velero")->empty());
}

// Where Velero does not run (or -n names a namespace without it) nobody
// answers the download request: the wait used to go on for ever, asking
// some 14 times a second, and left the request behind.
class UnansweredLogsTest : public RestoreLogsTest {
 protected:
  void SetUp() override {
    RestoreLogsTest::SetUp();
    if (HasFatalFailure()) return;
    Seed(
        json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"elsewhere"}})").as_object());
    json::object restore = VeleroObject("Restore", "r", "Completed", "2026-12-31T09:00:00Z");
    restore["metadata"].as_object()["namespace"] = "elsewhere";
    Seed(restore);
    client_->SetNamespace("elsewhere");
  }
  size_t Polls() {
    size_t n = 0;
    for (const auto& r : server_.Requests())
      n += r.method == "GET" && r.target.find("/downloadrequests/") != std::string::npos ? 1 : 0;
    return n;
  }
  bool RequestsLeft() {
    return !server_.ListObjects("velero.io/v1", "DownloadRequest", "elsewhere")->empty();
  }
};

TEST_F(UnansweredLogsTest, WaitEndsAfterTheTimeoutAndTheRequestGoes) {
  tarvex::testing::FakeClock clock;
  client_->SetClock(clock);
  struct Case {
    std::chrono::nanoseconds timeout;  // zero: the default
    const char* shown;
  } cases[] = {{std::chrono::nanoseconds::zero(), "1m0s"}, {std::chrono::seconds(5), "5s"}};
  for (const Case& c : cases) {
    server_.ClearRequests();
    const auto start = clock.Now();
    std::ostringstream out;
    util::Status st;
    {
      tarvex::testing::TimePassing passing(clock);
      st = Logs("r", out, c.timeout);
    }
    ASSERT_FALSE(st.ok()) << c.shown;
    EXPECT_EQ(st.error().Message(),
              std::string("cannot stream restore logs: Velero did not answer the download request in ") +
                  c.shown + "; check that Velero runs in namespace \"elsewhere\"");
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start);
    EXPECT_EQ(waited, c.timeout == std::chrono::nanoseconds::zero() ? std::chrono::seconds(60)
                                                                    : std::chrono::seconds(5));
    // A few soon, then twice a second, and once more at the end.
    EXPECT_LE(Polls(), static_cast<size_t>(2 * waited.count() + 6)) << c.shown;
    EXPECT_GE(Polls(), 2u) << c.shown;
    EXPECT_FALSE(RequestsLeft()) << c.shown;
    EXPECT_EQ(out.str(), "");
  }
}

// The clock of a wait that the user interrupts: the first sleep brings a
// Ctrl-C.
class InterruptedClock : public tarvex::testing::FakeClock {
 public:
  void Sleep(Duration) override { ::raise(SIGINT); }
};

TEST_F(UnansweredLogsTest, InterruptedWaitTakesTheRequestAwayAndEndsAsTheSignal) {
  InterruptedClock clock;
  client_->SetClock(clock);
  std::ostringstream out;
  auto st = Logs("r", out);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(util::InterruptSignal(st.error()), SIGINT) << st.error().Message();
  EXPECT_FALSE(RequestsLeft());
  EXPECT_EQ(out.str(), "");
  // The signal's own handling is back.
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A log server whose error page is megabytes long: the error and the log
// entries quote its beginning and count the rest.
TEST_F(RestoreLogsTest, AnErrorPageOfAnySizeIsQuotedOnlyInPart) {
  Seed(VeleroObject("Restore", "r", "Completed", "2026-12-31T09:00:00Z"));
  const std::string page(4 << 20, 'p');
  velero_.SetRestoreLogError("r", 500, page);
  std::ostringstream out, logged;
  log::SetOutput(logged, false);
  auto st = Logs("r", out);
  log::SetOutput(std::cerr, false);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(out.str(), "");
  // Every error entry holds the cut text, not the page.
  const std::string cut =
      std::string(4096, 'p') + "... (" + std::to_string(page.size() - 4096) + " more bytes)";
  EXPECT_NE(logged.str().find("request failed: " + cut), std::string::npos) << logged.str().substr(0, 300);
  EXPECT_LT(logged.str().size(), 4 * (cut.size() + 1000)) << "the log quotes more than the cut";
  EXPECT_LT(st.error().Message().size(), cut.size() + 200);
}

}  // namespace
}  // namespace tarvex::backup
