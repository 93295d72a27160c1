#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "backup/client_fixture_test.h"
#include "log/logger.h"

namespace tarvex::backup {
namespace {

using tarvex::testing::VeleroObject;

class RestoreLogsTest : public VeleroClusterTest {
 protected:
  util::Status Logs(const std::string& name, std::ostringstream& out) {
    std::shared_ptr<kube::Interface> kube = connection_;
    return client_->RestoreLogs(name, {[kube](restoreLogOptions& o) { o.kubeClient = kube; },
                                       [&out](restoreLogOptions& o) { o.out = &out; },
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
}

TEST_F(RestoreLogsTest, DownloadRequestNamesTheRestoreAndStays) {
  Seed(VeleroObject("Restore", "r", "Completed", "2026-12-31T09:00:00Z"));
  velero_.SetRestoreLog("r", "one line\n");
  std::ostringstream out;
  ASSERT_TRUE(Logs("r", out).ok());
  auto requests = server_.ListObjects("velero.io/v1", "DownloadRequest", "velero");
  ASSERT_TRUE(requests.ok());
  ASSERT_EQ(requests->size(), 1u);
  const auto& req = requests->front();
  std::string name = kube::Name(req);
  ASSERT_EQ(name.size(), 2u + 36u);
  EXPECT_EQ(name.substr(0, 2), "r-");
  EXPECT_EQ(name[2 + 14], '4');  // a random UUID
  EXPECT_EQ(kube::StringField(req, {"spec", "target", "kind"}), "RestoreLog");
  EXPECT_EQ(kube::StringField(req, {"spec", "target", "name"}), "r");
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
