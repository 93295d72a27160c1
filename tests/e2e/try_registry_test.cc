// scripts/try-registry.py as a reader runs it, from a directory laid out as
// the repository is: what start says about stopping is a command that stops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/run_binary.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class TryRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/docker-registry", "/usr/bin/htpasswd"}) {
      if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    const fs::path root = repo_.path();
    fs::create_directory_symlink(testing::SourcePath("scripts"), root / "scripts");
    fs::create_directories(root / "build/release/tests/kubeserver");
    const char* server = std::getenv("TARVEX_KUBESERVER");
    fs::create_symlink(server ? server : TARVEX_KUBESERVER_BINARY,
                       root / "build/release/tests/kubeserver/tarvex-kubeserver");
  }
  void TearDown() override {
    // Whatever the test left running ends with it.
    if (fs::exists(state_)) Script({"stop", "--dir", state_});
  }

  testing::RunResult Script(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"python3", "scripts/try-registry.py"};
    all.insert(all.end(), args.begin(), args.end());
    return testing::Run("/usr/bin/env", all, Options());
  }
  testing::RunOptions Options() {
    testing::RunOptions o;
    o.working_dir = repo_.path();
    o.timeout = std::chrono::seconds(60);
    return o;
  }

  testing::TempDir repo_;
  testing::TempDir scratch_;
  // Not the default directory, so that runs beside the README's test never meet.
  const std::string state_ = scratch_.Path("try registry");
};

TEST_F(TryRegistryTest, TheStopCommandItNamesStopsARegistryStartedInAnotherDirectory) {
  auto started = Script({"start", "--dir", state_});
  ASSERT_EQ(started.status, 0) << started.err;
  EXPECT_THAT(started.out, HasSubstr("export KUBECONFIG=" + state_ + "/kubeconfig"));
  const std::string stop = "scripts/try-registry.py stop --dir '" + state_ + "'";
  EXPECT_THAT(started.err, HasSubstr("stop both with: " + stop + "\n"));

  // A second start points at the same command.
  auto again = Script({"start", "--dir", state_});
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr("still running (" + stop + ")"));

  // The command as printed, pasted into a shell.
  auto stopped = testing::Run("/bin/sh", {"-c", stop}, Options());
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_FALSE(fs::exists(state_));
}

}  // namespace
}  // namespace tarvex
