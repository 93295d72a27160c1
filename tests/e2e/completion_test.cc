// Completion of the names a cluster holds, through the completion scripts
// that real bash, zsh and fish load, against the test API server.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "kubeserver/kube_server.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/velero.h"

namespace tarvex {
namespace {

using testing::RunTarvex;
using testing::VeleroObject;

std::string FindShell(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Two files, as KUBECONFIG lists them; "shared" is in both, "dev" only in
// the second.
constexpr char kProdConfig[] = R"(apiVersion: v1
kind: Config
clusters:
- name: prod
  cluster: {server: "https://127.0.0.1:1"}
users:
- name: admin
  user: {token: "t"}
contexts:
- name: admin@prod
  context: {cluster: prod, user: admin}
- name: shared
  context: {cluster: prod, user: admin}
current-context: admin@prod
)";
constexpr char kDevConfig[] = R"(apiVersion: v1
kind: Config
contexts:
- name: dev
  context: {cluster: prod, user: admin}
- name: shared
  context: {cluster: prod, user: admin}
)";

// Each case is the line typed so far, after the program's path, and the
// candidates the shell then has, one per line, in the shell's order.
struct CompletionCase {
  std::string line;
  std::string want;
};

class NameCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    testing::RegisterVeleroKinds(server_);
    kubeconfig_ = dir_.path() + "/kubeconfig";
    ASSERT_TRUE(server_.WriteKubeconfig(kubeconfig_).ok());
    for (const auto& [kind, name, created] : {
             std::tuple{"Backup", "before-upgrade", "2026-12-30T01:00:00Z"},
             std::tuple{"Backup", "nightly-1", "2026-12-31T01:00:00Z"},
             std::tuple{"Restore", "after-incident", "2026-12-31T02:00:00Z"},
         }) {
      ASSERT_TRUE(server_.Seed(VeleroObject(kind, name, "Completed", created)).ok());
    }
    dir_.Write("prod.yaml", kProdConfig);
    dir_.Write("dev.yaml", kDevConfig);
    dir_.Write("config.json", "{}");
  }

  // A shell run that reads no user configuration and finds the test
  // cluster through KUBECONFIG.
  testing::RunOptions ShellOptions() const {
    testing::RunOptions options;
    options.working_dir = dir_.path();
    options.env = {{"HOME", dir_.path()},
                   {"KUBECONFIG", kubeconfig_},
                   {"XDG_CONFIG_HOME", dir_.path() + "/.config"},
                   {"XDG_DATA_HOME", dir_.path() + "/.data"},
                   {"XDG_CACHE_HOME", dir_.path() + "/.cache"}};
    options.timeout = std::chrono::seconds(60);
    return options;
  }

  std::string Script(const std::string& shell, const std::string& name) {
    auto script = RunTarvex({"completion", shell});
    EXPECT_EQ(script.status, 0) << script.err;
    return dir_.Write(name, script.out);
  }

  // What every shell must offer, in creation order where the shell keeps it.
  std::vector<CompletionCase> Cases() const {
    std::string configs = dir_.path() + "/prod.yaml:" + dir_.path() + "/dev.yaml";
    return {
        {"snapshot delete ", "before-upgrade\nnightly-1\n"},
        {"snapshot delete n", "nightly-1\n"},
        // A name already given is not offered again; --all takes every one.
        {"snapshot delete nightly-1 ", "before-upgrade\n"},
        {"snapshot delete --all ", ""},
        // A new name is not a file.
        {"snapshot backup create ", ""},
        {"snapshot restore create ", ""},
        {"snapshot restore create r --from-snapshot ", "before-upgrade\nnightly-1\n"},
        // The restore's own name, though it is a backup's too, does not hide that backup.
        {"snapshot restore create nightly-1 -s ", "before-upgrade\nnightly-1\n"},
        {"snapshot restore logs ", "after-incident\n"},
        {"snapshot restore logs after-incident ", ""},
        {"snapshot restore delete a", "after-incident\n"},
        {"snapshot backup describe ", "before-upgrade\nnightly-1\n"},
        {"snapshot backup describe nightly-1 ", ""},
        {"snapshot restore describe ", "after-incident\n"},
        // Velero's namespace decides where the names come from.
        {"snapshot delete -n default ", ""},
        {"snapshot list -n kube-p", "kube-public\n"},
        {"--kubeconfig " + dir_.path() + "/prod.yaml --context ", "admin@prod\nshared\n"},
        {"--context a --kubeconfig " + dir_.path() + "/prod.yaml health check --context s", "shared\n"},
        // An unreachable cluster offers nothing, and no file names either.
        {"--kubeconfig " + dir_.path() + "/prod.yaml snapshot delete ", ""},
        {"--kubeconfig " + dir_.path() + "/missing snapshot delete c", ""},
    };
  }

  kubeserver::KubeServer server_;
  testing::TempDir dir_;
  std::string kubeconfig_;
};

TEST_F(NameCompletionTest, BashOffersTheClustersNames) {
  std::string path = Script("bash", "completion.bash");
  std::string bin = testing::TarvexBinary();
  std::vector<CompletionCase> cases = Cases();
  cases.push_back({"--context ", "kubeserver\n"});
  // Bash completes the value alone after "--flag=".
  cases.push_back({"snapshot restore create r --from-snapshot=b", "before-upgrade\n"});
  std::string probe = "source " + path + "\n" +
                      "t() { COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}; COMPREPLY=(); __tarvexctl_complete; "
                      "printf '%s\\n' \"${COMPREPLY[@]}\"; echo --; }\n";
  for (const auto& c : cases) probe += "t '" + bin + " " + c.line + "'\n";
  auto r = testing::Run("/bin/bash", {"-c", probe}, ShellOptions());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  // printf prints one empty line for an empty COMPREPLY.
  for (const auto& c : cases) want += (c.want.empty() ? "\n" : c.want) + "--\n";
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");
}

TEST_F(NameCompletionTest, ZshOffersTheClustersNamesAndNoFiles) {
  std::string zsh = FindShell("zsh");
  if (zsh.empty()) GTEST_SKIP() << "zsh is not installed";
  std::string path = Script("zsh", "_tarvexctl");
  std::string bin = testing::TarvexBinary();
  std::vector<CompletionCase> cases = Cases();
  // The KUBECONFIG list merged: each context once.
  cases.push_back({"--context ", "admin@prod\ndev\nshared\n"});
  std::string probe =
      "compdef() { :; }\n"
      "_describe() { print -rl -- \"${(@P)2}\"; }\n"
      "_files() { print -r -- '<files>'; }\n"
      "source " +
      path +
      "\n"
      "t() { words=(${=1}); [[ $1 == *' ' ]] && words+=(''); CURRENT=${#words}; "
      "__tarvexctl_complete; print -- --; }\n";
  for (size_t i = 0; i + 1 < cases.size(); ++i) probe += "t '" + bin + " " + cases[i].line + "'\n";
  probe += "KUBECONFIG=" + dir_.path() + "/prod.yaml:" + dir_.path() + "/dev.yaml t '" + bin + " " +
           cases.back().line + "'\n";
  auto r = testing::Run(zsh, {"-f", "-c", probe}, ShellOptions());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  for (const auto& c : cases) want += c.want + "--\n";
  EXPECT_EQ(r.out, want);
}

TEST_F(NameCompletionTest, FishOffersTheClustersNamesAndNoFiles) {
  std::string fish = FindShell("fish");
  if (fish.empty()) GTEST_SKIP() << "fish is not installed";
  std::string path = Script("fish", "tarvexctl.fish");
  std::string bin = testing::TarvexBinary();
  std::vector<CompletionCase> cases = Cases();
  cases.push_back({"snapshot restore create r --from-snapshot=n", "--from-snapshot=nightly-1\n"});
  std::vector<std::string> args{
      "-N", "-c", "source $argv[1]; for l in $argv[2..-1]; complete -C \"$l\"; echo ==; end", path};
  for (const auto& c : cases) args.push_back(bin + " " + c.line);
  auto r = testing::Run(fish, args, ShellOptions());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  for (const auto& c : cases) want += c.want + "==\n";
  EXPECT_EQ(r.out, want);
}

// A program typed as ~/bin/tarvexctl reaches the script with the ~ as
// typed; each shell's script runs it from the home directory all the same.
TEST_F(NameCompletionTest, AProgramTypedFromTheHomeDirectoryIsAsked) {
  std::filesystem::create_directories(dir_.path() + "/bin");
  std::filesystem::create_symlink(testing::TarvexBinary(), dir_.path() + "/bin/tarvexctl");
  const std::string want = "before-upgrade\nnightly-1\n";
  {
    std::string path = Script("bash", "completion.bash");
    auto r =
        testing::Run("/bin/bash",
                     {"-c", "source " + path +
                                "\nCOMP_LINE='~/bin/tarvexctl snapshot delete '; COMP_POINT=${#COMP_LINE}; "
                                "__tarvexctl_complete; printf '%s\\n' \"${COMPREPLY[@]}\""},
                     ShellOptions());
    EXPECT_EQ(r.out, want) << "bash\n" << r.err;
  }
  if (std::string zsh = FindShell("zsh"); !zsh.empty()) {
    std::string path = Script("zsh", "_tarvexctl");
    auto r = testing::Run(
        zsh,
        {"-f", "-c",
         "compdef() { :; }\n_describe() { print -rl -- \"${(@P)2}\"; }\n"
         "_files() { print -r -- '<files>'; }\nsource " +
             path + "\nwords=('~/bin/tarvexctl' snapshot delete ''); CURRENT=4; __tarvexctl_complete"},
        ShellOptions());
    EXPECT_EQ(r.out, want) << "zsh\n" << r.err;
  }
  if (std::string fish = FindShell("fish"); !fish.empty()) {
    std::string path = Script("fish", "tarvexctl.fish");
    auto r = testing::Run(
        fish, {"-N", "-c", "source $argv[1]; complete -C '~/bin/tarvexctl snapshot delete '", path},
        ShellOptions());
    EXPECT_EQ(r.out, want) << "fish\n" << r.err;
    EXPECT_EQ(r.err, "") << "fish";
  }
}

TEST_F(NameCompletionTest, AskTheClusterOnceAndNeverTheKubeconfigsContexts) {
  struct Case {
    std::vector<std::string> words;
    size_t requests;
  } cases[] = {
      {{"snapshot", "delete", ""}, 1},          {{"snapshot", "restore", "logs", ""}, 1},
      {{"snapshot", "list", "-n", ""}, 1},      {{"--context", ""}, 0},
      {{"snapshot", "delete", "--all", ""}, 0},
  };
  testing::RunOptions options;
  options.env = {{"KUBECONFIG", kubeconfig_}};
  for (const auto& c : cases) {
    server_.ClearRequests();
    std::vector<std::string> args{"__complete"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto r = RunTarvex(args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(server_.Requests().size(), c.requests) << ::testing::PrintToString(c.words);
  }
}

// A server that takes the connection and never answers: the request gives up
// after the completion's bound and the shell gets nothing, not file names.
TEST(CompletionBoundTest, ASilentServerIsGivenUpOnAndOffersNothing) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  testing::TempDir dir;
  std::string config = std::string(kProdConfig);
  config.replace(config.find("127.0.0.1:1"), 11, "127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  std::string path = dir.Write("kubeconfig", config);
  // The transport's own bounds would hold the request for ten seconds at the
  // handshake alone; the completion's bound ends it well before the kill.
  testing::RunOptions options;
  options.timeout = std::chrono::seconds(8);
  auto r = RunTarvex({"__complete", "--kubeconfig", path, "snapshot", "delete", ""}, options);
  close(listener);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ":4\n");
  EXPECT_EQ(r.err, "") << "a completion request logs nothing";
}

// A credential plugin that waits for someone (a browser login, say) is given
// up on as the request is: the shell is not held.
TEST(CompletionBoundTest, ACredentialPluginThatNeverAnswersIsGivenUpOn) {
  testing::TempDir dir;
  std::string plugin = dir.Write("plugin", "#!/bin/sh\nexec sleep 30\n");
  ASSERT_EQ(chmod(plugin.c_str(), 0755), 0);
  std::string path = dir.Write("kubeconfig", std::string(R"(apiVersion: v1
kind: Config
clusters:
- name: c
  cluster: {server: "https://127.0.0.1:1"}
users:
- name: u
  user:
    exec: {apiVersion: client.authentication.k8s.io/v1, command: ")") +
                                                 plugin +
                                                 R"(", interactiveMode: Never}
contexts:
- name: x
  context: {cluster: c, user: u}
current-context: x
)");
  testing::RunOptions options;
  options.timeout = std::chrono::seconds(8);
  auto r = RunTarvex({"__complete", "--kubeconfig", path, "snapshot", "delete", ""}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ":4\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tarvex
