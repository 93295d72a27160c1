// The README's "Try it without a cluster": the stand-alone test API server
// started from the shipped examples, and health check run against it as a
// newcomer would, both programs as built.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_binary.h"

extern char** environ;

namespace tarvex {
namespace {

using testing::RunTarvex;

std::string KubeServerBinary() {
  const char* path = std::getenv("TARVEX_KUBESERVER");
  return path ? path : TARVEX_KUBESERVER_BINARY;
}

// tarvex-kubeserver running in the background until the object goes away.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string binary = KubeServerBinary();
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server prints its URL once it serves; the line ends when it is ready.
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') url_ += c;
    close(fds[0]);
  }
  ~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

class TryWithoutClusterTest : public ::testing::Test {
 protected:
  std::string Example(const std::string& name) { return testing::SourcePath("examples/" + name); }
  testing::TempDir dir_;
};

TEST_F(TryWithoutClusterTest, HealthySeedShowsEveryLineGreen) {
  const std::string kubeconfig = dir_.path() + "/kubeconfig";
  ServerProcess server({"--kubeconfig", kubeconfig, "--seed", Example("cluster-healthy.json"), "--exec",
                        Example("exec-healthy.json")});
  ASSERT_TRUE(server.url().starts_with("https://127.0.0.1:")) << server.url();
  auto r = RunTarvex({"health", "check", "--kubeconfig", kubeconfig});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\u2714 [CILIUM_OPERATOR_EXISTS] The Cilium Operator is present\n"
            "\u2714 [CILIUM_OPERATOR_READY] The Cilium Operator is ready\n"
            "\u2714 [NODE_EXISTS] The nodes are present\n"
            "\u2714 [NODE_READY] All the nodes are ready\n"
            "\u2714 [ETCD_EXISTS] The etcd pods are present\n"
            "\u2714 [ETCD_HEALTHY] The etcd endpoints are healthy\n"
            "\u2714 [ISTIOD_EXISTS] The istio pods are present and running version - 1.20.3\n"
            "\u2714 [ISTIOD_READY] All the istio pods are ready\n");
}

TEST_F(TryWithoutClusterTest, UnhealthySeedShowsTheExpectedRedLines) {
  const std::string kubeconfig = dir_.path() + "/kubeconfig";
  ServerProcess server({"--kubeconfig", kubeconfig, "--seed", Example("cluster-unhealthy.json"), "--exec",
                        Example("exec-unhealthy.json")});
  ASSERT_FALSE(server.url().empty());
  auto r = RunTarvex({"health", "check", "--kubeconfig", kubeconfig});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "\u2714 [CILIUM_OPERATOR_EXISTS] The Cilium Operator is present\n"
            "\u274C [CILIUM_OPERATOR_READY] None of the Cilium Operator replicas are ready\n"
            "\u2714 [NODE_EXISTS] The nodes are present\n"
            "\u274C [NODE_READY] Some of the nodes are unhealthy\n"
            "\u2714 [ETCD_EXISTS] The etcd pods are present\n"
            "\u274C [ETCD_HEALTHY] Failed to get health of etcd pods. Error: command terminated with exit "
            "code 1\n"
            "\u2714 [ISTIOD_EXISTS] The istio pods are present and running version - 1.20.3\n"
            "\u274C [ISTIOD_READY] Some of the istio pods are not ready\n");
  EXPECT_TRUE(r.err.ends_with("Error: health check was unsuccessful, check output for more details\n"))
      << r.err;
}

TEST_F(TryWithoutClusterTest, ServerHelpAndBadStartsAreOneClearLine) {
  auto help = testing::Run(KubeServerBinary(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tarvex-kubeserver --kubeconfig PATH")) << help.out;
  EXPECT_EQ(help.err, "");

  const std::string kubeconfig = dir_.path() + "/kubeconfig";
  ServerProcess first({"--kubeconfig", kubeconfig});
  ASSERT_FALSE(first.url().empty());
  const std::string port = first.url().substr(first.url().rfind(':') + 1);
  auto busy = testing::Run(KubeServerBinary(), {"--kubeconfig", dir_.path() + "/other", "--port", port});
  EXPECT_EQ(busy.status, 1);
  EXPECT_EQ(busy.err, "tarvex-kubeserver: cannot start the test API server on 127.0.0.1:" + port +
                          ": Address already in use\n");

  const std::string bad = dir_.Write("exec.json", R"([{"command": "etcdctl"}])");
  auto script = testing::Run(KubeServerBinary(), {"--kubeconfig", kubeconfig, "--exec", bad});
  EXPECT_EQ(script.status, 1);
  EXPECT_EQ(script.err, "tarvex-kubeserver: exec file " + bad +
                            ": exec rule 0: \"command\" must be a non-empty array of texts\n");
}

TEST_F(TryWithoutClusterTest, TheServerWritesTheRequestsItServedWhenItStops) {
  const std::string kubeconfig = dir_.path() + "/kubeconfig";
  const std::string log = dir_.path() + "/requests.log";
  {
    ServerProcess server({"--kubeconfig", kubeconfig, "--request-log", log});
    ASSERT_FALSE(server.url().empty());
    auto apps = RunTarvex(
        {"manifest", "apply", "--dry-run", Example("cluster_config.json"), "--kubeconfig", kubeconfig});
    EXPECT_EQ(apps.status, 0) << apps.err;
  }
  // No Argo CD applications: one list, and nothing observed.
  EXPECT_EQ(testing::ReadFile(log),
            "GET /apis/argoproj.io/v1alpha1/namespaces/argocd/applications?limit=500 200\n");
}

}  // namespace
}  // namespace tarvex
