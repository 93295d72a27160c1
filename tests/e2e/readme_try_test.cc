// The README's "Try it without a cluster" as a newcomer follows it: every sh
// block of that section, verbatim, run by bash from a directory laid out as
// the repository is (the source tree's examples and scripts, the binaries as
// built where the README names them, and a `make` that answers `make
// kubeserver` only, as the binaries are built already).

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The sh blocks of the README section "Try it without a cluster", in order.
std::vector<std::string> TryBlocks() {
  std::string readme = testing::ReadSourceFile("README.md");
  size_t start = readme.find("\n## Try it without a cluster\n");
  if (start == std::string::npos) return {};
  size_t end = readme.find("\n## ", start + 1);
  std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::vector<std::string> blocks;
  for (size_t at = section.find("```sh\n"); at != std::string::npos; at = section.find("```sh\n", at)) {
    at += 6;
    size_t close = section.find("```\n", at);
    if (close == std::string::npos) break;
    blocks.push_back(section.substr(at, close - at));
    at = close + 4;
  }
  return blocks;
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0; at <= dirs.size();) {
    size_t colon = dirs.find(':', at);
    std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return false;
}

// What one block must show: texts its standard output holds, in this order,
// and the commands that may fail (each "exit N from: COMMAND").
struct Expected {
  const char* about;
  std::vector<std::string> out;
  std::vector<std::string> failures;
  std::vector<std::string> tools;  // skipped without them
};

const std::vector<Expected>& Expectations() {
  static const std::vector<Expected> expectations = {
      {"health check, healthy",
       {"https://127.0.0.1:", "\u2714 [NODE_READY] All the nodes are ready\n",
        "\u2714 [ISTIOD_READY] All the istio pods are ready\n"},
       {},
       {}},
      {"health check, unhealthy",
       {"\u274C [CILIUM_OPERATOR_READY] None of the Cilium Operator replicas are ready\n",
        "\u274C [NODE_READY] Some of the nodes are unhealthy\n",
        "\u274C [ETCD_HEALTHY] Failed to get health of etcd pods.",
        "\u274C [ISTIOD_READY] Some of the istio pods are not ready\n"},
       {"exit 1 from: build/release/tarvexctl health check --kubeconfig /tmp/tarvex-kc"},
       {}},
      {"health test with controllers",
       {"\u2714 [GATEKEEPER_HEALTHY] Gatekeeper is working\n"
        "\u2714 [ISTIO_SYNC_STATUS] Istio sync status is up-to-date\n"
        "\u2714 [ISTIO_ENVOY_CONFIG_STATUS] Istio envoy configs are healthy\n"},
       {},
       {}},
      {"manifests and snapshots",
       {"--- live\n+++ new\n", "+  EnableUpdateServer: true\n", "-QuilleryWeb: {}\n",
        "tandrel updated (dry-run)\nquilleryweb deleted (dry-run)\n",
        "The backup request is submitted successfully", "nightly-20270101  Completed",
        "before-upgrade    Completed", "The restore request is submitted successfully",
        "after-incident  Completed",
        "msg=\"Starting restore of backup velero/before-upgrade\" restore=velero/after-incident\n",
        "The periodic backup enabled successfully", "The periodic backup disabled successfully",
        "The delete request is submitted successfully"},
       {"exit 1 from: build/release/tarvexctl manifest diff examples/suite_config.json"},
       {"diff"}},
      {"registry",
       {"REPOSITORY         TAG\nferro/audit        4.2.0\nferro/audit        4.1.0\n", "yes",
        "ferro/identity:4.1.0 deleted (dry run)\n", "ferro/audit:4.1.0 deleted (dry run)\n",
        "ferro/identity:4.1.0 deleted\n", "ferro/audit:4.1.0 deleted\n"},
       {},
       {"docker-registry", "htpasswd"}},
      {"single sign-on",
       {"kind: ConfigMap", "name: dex-", "kind: Deployment", "name: dex\n", "oidc.config: |",
        "name: argocd-cm\n", "policy.csv: |", "name: argocd-rbac-cm\n"},
       {},
       {"kubectl"}},
  };
  return expectations;
}

class ReadmeTryTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    // The repository as the README's commands see it.
    const fs::path root = repo_.path();
    for (const char* dir : {"examples", "scripts"})
      fs::create_directory_symlink(testing::SourcePath(dir), root / dir);
    fs::create_directories(root / "build/release/tests/kubeserver");
    fs::create_symlink(testing::TarvexBinary(), root / "build/release/tarvexctl");
    const char* server = std::getenv("TARVEX_KUBESERVER");
    fs::create_symlink(server ? server : TARVEX_KUBESERVER_BINARY,
                       root / "build/release/tests/kubeserver/tarvex-kubeserver");
    std::string make = tools_.Write("make",
                                    "#!/bin/sh\n[ \"$*\" = kubeserver ] && exit 0\n"
                                    "echo \"make $*: this test runs the binaries as built\" >&2\nexit 2\n");
    ::chmod(make.c_str(), 0755);
  }
  // The blocks use fixed paths under /tmp, as a reader's shell would; runs
  // from other builds or worktrees on this machine wait for each other.
  class MachineLock {
   public:
    MachineLock() : fd_(::open("/tmp/tarvex-readme-try.lock", O_RDWR | O_CREAT, 0600)) {
      if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~MachineLock() {
      if (fd_ >= 0) ::close(fd_);
    }

   private:
    int fd_;
  };

  testing::RunResult RunBlock(const std::string& block) {
    MachineLock lock;
    testing::RunResult r = RunBlockAlone(block);
    // A registry block that stopped half-way leaves its processes behind;
    // the others leave their files.
    testing::Run("/usr/bin/env", {"python3", testing::SourcePath("scripts/try-registry.py"), "stop"});
    std::error_code ignored;
    fs::remove("/tmp/tarvex-kc", ignored);
    fs::remove_all("/tmp/tarvex-sso", ignored);
    return r;
  }

  testing::RunResult RunBlockAlone(const std::string& block) {
    testing::RunOptions o;
    o.working_dir = repo_.path();
    o.env["PATH"] = tools_.path() + ":" + std::getenv("PATH");
    o.env["HOME"] = home_.path();
    o.env["KUBECONFIG"] = std::nullopt;
    o.timeout = std::chrono::seconds(120);
    // Each failed command is named on standard error; the block's background
    // servers end with it, however it ends.
    const std::string prelude =
        "trap 'echo \"exit $? from: $BASH_COMMAND\" >&2' ERR\n"
        "trap 'trap - ERR; jobs=$(jobs -p); [ -z \"$jobs\" ] || kill $jobs 2>/dev/null || true' EXIT\n";
    return testing::Run("/bin/bash", {"-c", prelude + block}, o);
  }

  testing::TempDir repo_;
  testing::TempDir tools_;
  testing::TempDir home_;
};

TEST(ReadmeTry, EveryBlockHasItsExpectations) {
  EXPECT_EQ(TryBlocks().size(), Expectations().size())
      << "a block of \"Try it without a cluster\" was added or removed; say here what it must show";
}

TEST_P(ReadmeTryTest, BlockRunsAsWritten) {
  const Expected& want = Expectations()[GetParam()];
  auto blocks = TryBlocks();
  ASSERT_LT(GetParam(), blocks.size()) << want.about;
  for (const auto& tool : want.tools) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto r = RunBlock(blocks[GetParam()]);
  ASSERT_FALSE(r.timed_out) << want.about << "\n" << r.out << r.err;
  EXPECT_EQ(r.status, 0) << want.about << "\n" << r.err;
  size_t at = 0;
  for (const auto& text : want.out) {
    size_t found = r.out.find(text, at);
    EXPECT_NE(found, std::string::npos)
        << want.about << ": no \"" << text << "\" after offset " << at << " in\n"
        << r.out;
    if (found != std::string::npos) at = found + text.size();
  }
  std::vector<std::string> failures;
  for (size_t line = 0; line < r.err.size();) {
    size_t end = r.err.find('\n', line);
    std::string text = r.err.substr(line, end - line);
    if (text.starts_with("exit ") && text.find(" from: ") != std::string::npos) failures.push_back(text);
    line = end == std::string::npos ? r.err.size() : end + 1;
  }
  EXPECT_EQ(failures, want.failures) << want.about << "\n" << r.err;
  // Nothing the blocks print gives away a secret of the seeds.
  EXPECT_THAT(r.out + r.err, ::testing::Not(HasSubstr("example-password")));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReadmeTryTest, ::testing::Range<size_t>(0, Expectations().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = Expectations()[info.param].about;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tarvex
