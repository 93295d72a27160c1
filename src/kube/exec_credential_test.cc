#include "kube/exec_credential.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_clock.h"
#include "support/files.h"

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using ::testing::HasSubstr;

constexpr const char* kCredential =
    "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\","
    "\"status\":{\"token\":\"tok\"}}'\n";

class ExecCredentialTest : public ::testing::Test {
 protected:
  std::string Plugin(const std::string& body) {
    fs::path p = dir_ / "plugin";
    std::ofstream(p) << "#!/bin/sh\n" << body;
    chmod(p.c_str(), 0700);
    return p.string();
  }
  RestConfig Config(const std::string& command) {
    RestConfig c;
    c.Host = "https://127.0.0.1:6443";
    c.ClusterServer = c.Host;
    ExecConfig e;
    e.APIVersion = "client.authentication.k8s.io/v1";
    e.Command = command;
    e.InteractiveMode = "Never";
    c.Exec = e;
    return c;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
};

// As kubectl (Go's os/exec): a name given again replaces the earlier value,
// and KUBERNETES_EXEC_INFO is ours, last, whatever env says.
TEST_F(ExecCredentialTest, TheEnvironmentHasEachNameOnceAndTheExecInfoLast) {
  std::string out = (dir_ / "env").string();
  RestConfig c = Config(Plugin("env > " + out + "\n" + kCredential));
  c.Exec->Env = {{"PARITY_A", "first"},
                 {"PARITY_B", "b"},
                 {"KUBERNETES_EXEC_INFO", "forged"},
                 {"PARITY_A", "second"},
                 {"HOME", "/elsewhere"}};
  auto cred = RunExecPlugin(c);
  ASSERT_TRUE(cred.ok()) << cred.error().Message();
  std::stringstream lines(Read("env"));
  std::string line;
  std::vector<std::string> ours;
  int homes = 0, infos = 0;
  std::string info;
  while (std::getline(lines, line)) {
    if (line.rfind("PARITY_", 0) == 0) ours.push_back(line);
    if (line.rfind("HOME=", 0) == 0) ++homes;
    if (line.rfind("KUBERNETES_EXEC_INFO=", 0) == 0) {
      ++infos;
      info = line.substr(std::string("KUBERNETES_EXEC_INFO=").size());
    }
  }
  // (The shell passes its environment on in its own order.)
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, (std::vector<std::string>{"PARITY_A=second", "PARITY_B=b"}));
  EXPECT_EQ(homes, 1);
  EXPECT_THAT(Read("env"), HasSubstr("HOME=/elsewhere\n"));
  ASSERT_EQ(infos, 1);
  EXPECT_NE(info, "forged");
  EXPECT_THAT(info, HasSubstr("\"kind\":\"ExecCredential\""));
}

// The whole cluster as kubectl hands it over: its exec extension as
// "config", and disable-compression.
TEST_F(ExecCredentialTest, TheClusterInfoCarriesTheExtensionAndCompression) {
  std::string out = (dir_ / "info").string();
  RestConfig c = Config(Plugin("printf '%s' \"$KUBERNETES_EXEC_INFO\" > " + out + "\n" + kCredential));
  c.Exec->ProvideClusterInfo = true;
  c.DisableCompression = true;
  c.ClusterExecConfig = R"({"audience":"api","scopes":["a","b"]})";
  ASSERT_TRUE(RunExecPlugin(c).ok());
  json::value info = json::parse(Read("info"));
  const json::object& cluster = info.at("spec").at("cluster").as_object();
  EXPECT_EQ(cluster.at("server"), "https://127.0.0.1:6443");
  EXPECT_EQ(cluster.at("disable-compression"), true);
  EXPECT_EQ(cluster.at("config"), json::parse(R"({"audience":"api","scopes":["a","b"]})"));
}

// A plugin that exits but leaves a child holding its output open is done
// once it exits (after a short grace).
TEST_F(ExecCredentialTest, APluginThatExitsIsNotWaitedForThroughItsChildren) {
  std::string pid = (dir_ / "pid").string();
  RestConfig c = Config(Plugin("sleep 60 &\necho $! > " + pid + "\n" + kCredential));
  auto start = std::chrono::steady_clock::now();
  auto cred = RunExecPlugin(c);
  auto took = std::chrono::steady_clock::now() - start;
  ::kill(std::atoi(Read("pid").c_str()), SIGKILL);
  ASSERT_TRUE(cred.ok()) << cred.error().Message();
  EXPECT_EQ(cred->Token, "tok");
  EXPECT_LT(took, std::chrono::seconds(10));
}

// One that cannot prompt (here: Never, and no terminal) is stopped after
// its bound, measured on the connection's clock, with an error naming it.
TEST_F(ExecCredentialTest, APluginThatCannotPromptIsBounded) {
  tarvex::testing::FakeClock clock;
  tarvex::testing::TimePassing passing(clock);
  RestConfig c = Config(Plugin("exec sleep 60\n"));
  c.Clock = &clock;
  auto start = std::chrono::steady_clock::now();
  auto cred = RunExecPlugin(c);
  ASSERT_FALSE(cred.ok());
  EXPECT_EQ(cred.error().Message(),
            "exec: executable " + c.Exec->Command + " did not finish within 5m0s and was stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Expiry stamps outside what the clock holds (1678 to 2262) keep their
// meaning: one from year 1 has long passed, one from 9999 never comes.
TEST_F(ExecCredentialTest, ExpiryOutsideTheClocksRangeKeepsItsSide) {
  using Clock = std::chrono::system_clock;
  struct Case {
    const char* stamp;
    bool expired;
  } cases[] = {{"0001-01-01T00:00:00Z", true},
               {"1600-06-01T00:00:00Z", true},
               {"2300-01-01T00:00:00Z", false},
               {"9999-12-31T23:59:59Z", false}};
  for (const Case& c : cases) {
    std::string body =
        std::string(
            "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\",") +
        "\"status\":{\"token\":\"tok\",\"expirationTimestamp\":\"" + c.stamp + "\"}}'\n";
    auto cred = RunExecPlugin(Config(Plugin(body)));
    ASSERT_TRUE(cred.ok()) << c.stamp << ": " << cred.error().Message();
    ASSERT_TRUE(cred->Expiry.has_value()) << c.stamp;
    EXPECT_EQ(*cred->Expiry < Clock::now(), c.expired) << c.stamp;
  }
}

}  // namespace
}  // namespace tarvex::kube
