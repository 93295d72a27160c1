// manifest diff and apply as an operator runs them: the built binary against
// a stand-in API server with the suite installed, the system's diff (or a
// stand-in for it on PATH), and the temporary directory watched for files
// left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/kube_cluster.h"
#include "support/run_binary.h"
#include "support/suite_cluster.h"

namespace tarvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunOptions;
using testing::RunTarvex;
using testing::TempDir;

// The configuration and, written out by hand, the Manifest it gives: the
// built-in base enables Tandrel and the platform.
constexpr const char* kConfig =
    R"({"sql_connection_string_template": "Server=db;Database=DB_NAME_PLACEHOLDER;Password=s3cret"})";

apis::Manifest Desired() {
  apis::Manifest m;
  m.Tandrel.emplace();
  m.Tandrel->EnableTestFerro = true;
  m.Tandrel->EnableUpdateServer = true;
  m.Tandrel->SQLConnectionString = "Server=db;Database=FerroSuite_Tandrel;Password=s3cret";
  m.Platform.emplace();
  for (const auto& sub : apis::GetAllPlatformSubcharts()) {
    m.Platform->PlatformConnectionStrings.SetConnectionForSubChart(
        sub, "Server=db;Database=FerroSuite_Platform;Password=s3cret");
  }
  return m;
}

class ManifestDiffBinaryTest : public testing::KubeClusterTest {
 protected:
  void SetUp() override {
    testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testing::PrepareSuiteCluster(server_).ok());
    config_ = dir_.Write("config.json", kConfig);
    std::filesystem::create_directories(tmp_.path() + "/bin");
  }
  void Install(const apis::Manifest& m) {
    ASSERT_TRUE(testing::SeedObjects(server_, testing::SuiteObjects(m)).ok());
  }

  RunOptions Options() const {
    RunOptions o;
    o.env["TMPDIR"] = scratch_.path();
    o.timeout = std::chrono::seconds(30);
    return o;
  }
  testing::RunResult Run(const std::vector<std::string>& args, const RunOptions& o) const {
    std::vector<std::string> full{"manifest"};
    full.insert(full.end(), args.begin(), args.end());
    full.push_back(config_);
    full.push_back("--kubeconfig");
    full.push_back(kubeconfig_);
    return RunTarvex(full, o);
  }
  // Files the runs left in their temporary directory.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch_.path()))
      names.push_back(e.path().filename());
    return names;
  }
  // A stand-in for diff on a PATH of its own.
  std::string FakeDiff(const std::string& script) const {
    std::string path = tmp_.Write("bin/diff", "#!/bin/sh\n" + script);
    ::chmod(path.c_str(), 0755);
    return tmp_.path() + "/bin:/usr/bin:/bin";
  }

  std::string config_;
  TempDir scratch_;  // the runs' temporary directory
  TempDir tmp_;      // the test's own files
};

TEST_F(ManifestDiffBinaryTest, LiveEqualToDesiredExitsZeroQuietly) {
  Install(Desired());
  auto r = Run({"diff"}, Options());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Left().empty());

  auto apply = Run({"apply", "--dry-run"}, Options());
  EXPECT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(apply.out, "");
}

TEST_F(ManifestDiffBinaryTest, DifferencesExitOneWithoutAnErrorLineAndSecretsMasked) {
  apis::Manifest live = Desired();
  live.Tandrel->EnableUpdateServer = false;
  live.Tandrel->SQLConnectionString = "Server=old;Password=0ld-s3cret";
  live.QuilleryWeb.emplace();
  Install(live);

  auto r = Run({"diff", "--no-color"}, Options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, HasSubstr("--- live\n+++ new\n"));
  EXPECT_THAT(r.out, HasSubstr("-  SQLConnectionString: \"*** (before)\"\n"
                               "+  EnableUpdateServer: true\n"
                               "+  SQLConnectionString: \"*** (after)\"\n"));
  EXPECT_THAT(r.out, HasSubstr("     Audit: \"***\"\n"));
  EXPECT_THAT(r.out, HasSubstr("-QuilleryWeb: {}\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("s3cret")));
  EXPECT_TRUE(Left().empty());

  auto shown = Run({"diff", "--no-color", "--show-secrets"}, Options());
  EXPECT_EQ(shown.status, 1);
  EXPECT_THAT(shown.out, HasSubstr("-  SQLConnectionString: Server=old;Password=0ld-s3cret\n"));

  auto dry = Run({"apply", "--dry-run"}, Options());
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "tandrel updated (dry-run)\nquilleryweb deleted (dry-run)\n");

  auto apply = Run({"apply"}, Options());
  EXPECT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(apply.out, "");
  EXPECT_EQ(
      apply.err,
      "Warning: the update is allowed; nothing was changed in the cluster (use --dry-run to see what would "
      "change)\n");
}

TEST_F(ManifestDiffBinaryTest, DiffNotFoundIsAnErrorLine) {
  Install(Desired());
  RunOptions o = Options();
  o.env["PATH"] = "";
  auto r = Run({"diff"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: failed to run \"diff\": exec: \"diff\": executable file not found in $PATH\n");
  EXPECT_TRUE(Left().empty());
}

TEST_F(ManifestDiffBinaryTest, DiffTroubleIsAnErrorLineAndColorIsAskedForByDefault) {
  Install(Desired());
  RunOptions o = Options();
  o.env["PATH"] = FakeDiff("echo \"$@\" >\"$ARGS_FILE\"\necho 'diff: trouble' >&2\nexit 2\n");
  o.env["ARGS_FILE"] = tmp_.path() + "/args";
  auto r = Run({"diff"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "diff: trouble\nError: failed to run \"diff\": exit status 2\n");
  EXPECT_THAT(
      testing::ReadFile(tmp_.path() + "/args"),
      ::testing::MatchesRegex("-u -N --label live --label new --color .*/diff-[^ ]+ .*/diff-[^ ]+\n"));
  EXPECT_TRUE(Left().empty());
}

// A CI job tells "changes pending" (1) from "broken" (2), as with kubectl
// diff: every error, whatever its step, ends with 2 and its error line.
TEST_F(ManifestDiffBinaryTest, EveryErrorEndsWithExitStatusTwo) {
  Install(Desired());
  struct Case {
    std::vector<std::string> args;
    std::string err;  // how the error line begins
  } cases[] = {
      {{"manifest", "diff", dir_.path() + "/nosuch.json", "--kubeconfig", kubeconfig_},
       "Error: cannot load config from path " + dir_.path() + "/nosuch.json: "},
      {{"manifest", "diff", config_, "--kubeconfig", dir_.path() + "/nosuch.kubeconfig"},
       "Error: cannot create kube client: "},
      {{"manifest", "diff"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"manifest", "diff", config_, "--no-such-flag"}, "Error: unknown flag: --no-such-flag\n"},
  };
  for (const Case& c : cases) {
    auto r = RunTarvex(c.args, Options());
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, ::testing::StartsWith(c.err));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(Left().empty());
}

TEST_F(ManifestDiffBinaryTest, InterruptOrHangUpDuringDiffReachesDiffAndLeavesNoFiles) {
  Install(Desired());
  for (std::string sig : {"INT", "HUP"}) {
    RunOptions o = Options();
    // Plays Ctrl-C (or a closed terminal): signals tarvexctl (its parent)
    // and notes whether the signal was passed on to it; it gives up after
    // five seconds.
    o.env["PATH"] = FakeDiff("trap 'echo interrupted >\"$MARK\"; exit 130' " + sig +
                             "\n"
                             "kill -" +
                             sig +
                             " $PPID\n"
                             "i=0\n"
                             "while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                             "exit 0\n");
    o.env["MARK"] = tmp_.path() + "/mark-" + sig;
    auto r = Run({"diff"}, o);
    EXPECT_EQ(r.status, sig == "INT" ? 130 : 129) << sig << r.err;
    EXPECT_EQ(testing::ReadFile(tmp_.path() + "/mark-" + sig), "interrupted\n") << sig;
    EXPECT_THAT(r.err, Not(HasSubstr("Error:")));
    EXPECT_TRUE(Left().empty());
  }
}

TEST_F(ManifestDiffBinaryTest, DiffWritesToTheProcesssOwnOutputSoItsColourCanReachTheTerminal) {
  Install(Desired());
  RunOptions o = Options();
  // Whether diff's standard output and error are tarvexctl's own: only
  // then can "--color" find the terminal.
  o.env["PATH"] = FakeDiff(
      "exec 3>\"$MARK\"\n"
      "for fd in 1 2; do\n"
      "  if [ \"$(readlink /proc/$$/fd/$fd)\" = \"$(readlink /proc/$PPID/fd/$fd)\" ]; then echo \"$fd own\" "
      ">&3;\n"
      "  else echo \"$fd copied\" >&3; fi\n"
      "done\n"
      "echo differences\n"
      "exit 1\n");
  o.env["MARK"] = tmp_.path() + "/mark";
  auto r = Run({"diff"}, o);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "differences\n");
  EXPECT_EQ(testing::ReadFile(tmp_.path() + "/mark"), "1 own\n2 own\n");
  EXPECT_TRUE(Left().empty());
}

TEST_F(ManifestDiffBinaryTest, AReaderThatGoesAwayLeavesNoFiles) {
  Install(Desired());
  RunOptions o = Options();
  // More than a pipe holds, so that writing it to a reader that is gone
  // (diff ... | head) breaks the pipe whatever the timing, whether diff
  // writes there itself or tarvexctl copies its output.
  o.env["PATH"] = FakeDiff("echo ran >\"$MARK\"\nyes '+line' | head -c 300000\nexit 1\n");
  o.env["MARK"] = tmp_.path() + "/mark";
  // The pipeline's status is the reader's; what counts is what is left.
  testing::Run("/bin/sh",
               {"-c", "\"$@\" | true", "sh", testing::TarvexBinary(), "manifest", "diff", config_,
                "--kubeconfig", kubeconfig_},
               o);
  EXPECT_EQ(testing::ReadFile(tmp_.path() + "/mark"), "ran\n");
  EXPECT_TRUE(Left().empty()) << ::testing::PrintToString(Left());
}

TEST_F(ManifestDiffBinaryTest, AReaderThatGoesAwayEndsTheCommandQuietlyAsAClosedPipe) {
  Install(Desired());
  RunOptions o = Options();
  // As the system's diff does when its reader is gone: it writes on until
  // the closed pipe ends it.
  o.env["PATH"] = FakeDiff("exec head -c 1000000 /dev/zero\n");
  o.env["ERR_FILE"] = tmp_.path() + "/err";
  o.env["STATUS_FILE"] = tmp_.path() + "/status";
  testing::Run("/bin/sh",
               {"-c", "{ \"$@\" 2>\"$ERR_FILE\"; echo $? >\"$STATUS_FILE\"; } | true", "sh",
                testing::TarvexBinary(), "manifest", "diff", config_, "--kubeconfig", kubeconfig_},
               o);
  EXPECT_EQ(testing::ReadFile(tmp_.path() + "/status"), "141\n");
  EXPECT_EQ(testing::ReadFile(tmp_.path() + "/err"), "");
  EXPECT_TRUE(Left().empty());
}

TEST_F(ManifestDiffBinaryTest, AHangUpIgnoredOnEntryStaysIgnored) {
  Install(Desired());
  RunOptions o = Options();
  // As under nohup: the hang-up comes while diff runs and changes nothing.
  o.env["PATH"] = FakeDiff("kill -HUP $PPID\necho compared\nexit 1\n");
  auto r = testing::Run("/bin/sh",
                        {"-c", "trap '' HUP; exec \"$@\"", "sh", testing::TarvexBinary(), "manifest", "diff",
                         config_, "--kubeconfig", kubeconfig_},
                        o);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "compared\n");
  EXPECT_TRUE(Left().empty());
}

}  // namespace
}  // namespace tarvex
