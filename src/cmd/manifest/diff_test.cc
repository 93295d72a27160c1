#include "cmd/manifest/diff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "cli/exit_status.h"
#include "cmd/manifest/suite_cluster_test.h"

namespace tarvex::cmd::manifest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace tarvex::cmd::manifest::testing;

// Points the temporary directory at a fresh one for the test's life.
class ScopedTmpDir {
 public:
  ScopedTmpDir() {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    ::setenv("TMPDIR", dir_.Path("").c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path("")))
      names.push_back(e.path().filename());
    return names;
  }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

class DiffTest : public SuiteClusterTest {
 protected:
  util::Status Diff(const ProcessRunner& exec = util::RunProcess, bool show_secrets = false,
                    bool no_color = true, const std::string& json = kSuiteConfig) {
    diffManifestOptions o(cmd::IOStreams{in_, out_, err_}, factory_);
    o.loader = Loader();
    o.observerGetter = registry_.ObserverGetterFunc();
    o.diff.Exec = exec;
    o.diff.noColor = no_color;
    o.showSecrets = show_secrets;
    TARVEX_RETURN_IF_ERROR(o.Complete({Config(json)}));
    return o.Run();
  }
  static int ExitCode(const util::Status& s) {
    if (s.ok()) return 0;
    const cli::ExitStatus* e = cli::AsExitStatus(s.error());
    return e == nullptr ? -1 : e->Code();
  }
  ScopedTmpDir tmp_;
};

TEST_F(DiffTest, LiveEqualToDesiredPrintsNothingAndSucceeds) {
  Install(Desired());
  auto s = Diff();
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(out_.str(), "");
  EXPECT_TRUE(tmp_.Files().empty());
}

TEST_F(DiffTest, DifferencesAreAUnifiedDiffOfLiveAndNewWithSecretsMasked) {
  apis::Manifest live = Desired();
  live.Tandrel->EnableUpdateServer = true;
  live.Glimmora->SQLConnectionString = "Server=old-glimmora;Password=old-pw";
  live.TestWarden.reset();
  Install(live);
  auto s = Diff();
  EXPECT_EQ(ExitCode(s), 1) << (s.ok() ? "" : s.error().Message());
  const std::string out = out_.str();
  EXPECT_THAT(out, HasSubstr("--- live\n+++ new\n"));
  EXPECT_THAT(out, HasSubstr("Glimmora:\n-  sqlconnectionstring: \"*** (before)\"\n"
                             "+  sqlconnectionstring: \"*** (after)\"\n"));
  EXPECT_THAT(out, HasSubstr("   SQLConnectionString: \"***\"\n"));
  EXPECT_THAT(out, HasSubstr("-  EnableUpdateServer: true\n"));
  EXPECT_THAT(out, HasSubstr("+TestWarden:\n"));
  for (const char* secret : {"old-pw", "Pa55-template", "Pa55-jdbc", "Pa55-odbc", "AK-1234", "SK-5678",
                             "AZ-key", "meter-key-42", "hub-pw"}) {
    EXPECT_THAT(out, Not(HasSubstr(secret))) << secret;
  }
  EXPECT_TRUE(tmp_.Files().empty());
}

TEST_F(DiffTest, ShowSecretsWritesTheValuesThemselves) {
  apis::Manifest live = Desired();
  live.Glimmora->SQLConnectionString = "Server=old-glimmora;Password=old-pw";
  Install(live);
  auto s = Diff(util::RunProcess, /*show_secrets=*/true);
  EXPECT_EQ(ExitCode(s), 1);
  EXPECT_THAT(out_.str(), HasSubstr("-  sqlconnectionstring: Server=old-glimmora;Password=old-pw\n"));
  EXPECT_THAT(
      out_.str(),
      HasSubstr(
          "+  sqlconnectionstring: Server=tcp:sql.example.test,1433;Initial Catalog=FerroSuite_Glimmora"));
  EXPECT_THAT(out_.str(), HasSubstr("Password=Pa55-template"));
}

TEST_F(DiffTest, DiffGetsTheSpecifiedArgumentsAndPrivateFilesThatGoAfterwards) {
  Install(Desired());
  for (bool no_color : {false, true}) {
    std::vector<std::string> seen;
    std::vector<unsigned> modes;
    auto s = Diff(
        [&](const util::ProcessSpec& spec) {
          const auto& args = spec.Args;
          seen = args;
          seen.insert(seen.begin(), spec.Program);
          EXPECT_EQ(spec.Stdin.kind, util::ProcessInput::Kind::kNull);
          EXPECT_EQ(spec.Stdout.stream, &out_);
          EXPECT_EQ(spec.Stderr.stream, &err_);
          EXPECT_TRUE(spec.ForwardSignals);
          for (size_t i = args.size() - 2; i < args.size(); ++i) {
            struct stat st {};
            EXPECT_EQ(::stat(args[i].c_str(), &st), 0) << args[i];
            modes.push_back(st.st_mode & 0777);
          }
          return util::Result<util::ExitStatus>(util::ExitStatus{});
        },
        false, no_color);
    ASSERT_TRUE(s.ok()) << s.error().Message();
    std::vector<std::string> want{"diff", "-u", "-N", "--label", "live", "--label", "new"};
    if (!no_color) want.push_back("--color");
    ASSERT_EQ(seen.size(), want.size() + 2);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.end() - 2), want);
    const std::string from = std::filesystem::path(seen[seen.size() - 2]).filename();
    const std::string to = std::filesystem::path(seen.back()).filename();
    EXPECT_THAT(from, ::testing::MatchesRegex("diff-.+"));
    EXPECT_THAT(to, ::testing::MatchesRegex("diff-.+"));
    EXPECT_NE(from, to);
    EXPECT_EQ(modes, (std::vector<unsigned>{0600, 0600}));
    EXPECT_TRUE(tmp_.Files().empty());
  }
}

TEST_F(DiffTest, DiffFailuresAreErrorsAndLeaveNoFiles) {
  Install(Desired());
  struct Case {
    ProcessRunner exec;
    std::string want;
  };
  auto status = [](int code, int signal) {
    return [=](const util::ProcessSpec& spec) {
      *spec.Stderr.stream << "diff: trouble\n";
      util::ExitStatus st;
      st.Code = signal != 0 ? -1 : code;
      st.Signal = signal;
      return util::Result<util::ExitStatus>(st);
    };
  };
  const Case cases[] = {
      {status(2, 0), "failed to run \"diff\": exit status 2"},
      {status(0, SIGSEGV), "failed to run \"diff\": signal: segmentation fault"},
      {[](const util::ProcessSpec&) {
         return util::Result<util::ExitStatus>(
             util::Error::New("exec: \"diff\": executable file not found in $PATH"));
       },
       "failed to run \"diff\": exec: \"diff\": executable file not found in $PATH"},
  };
  for (const Case& c : cases) {
    auto s = Diff(c.exec);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(cli::AsExitStatus(s.error()), nullptr);
    EXPECT_EQ(s.error().Message(), c.want);
    EXPECT_TRUE(tmp_.Files().empty());
  }
}

TEST_F(DiffTest, ATemporaryDirectoryThatCannotBeWrittenIsADifferError) {
  Install(Desired());
  ::setenv("TMPDIR", files_.Path("no-such-dir").c_str(), 1);
  auto s = Diff([](const util::ProcessSpec&) {
    ADD_FAILURE() << "diff must not run";
    return util::Result<util::ExitStatus>(util::ExitStatus{});
  });
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "cannot create differ object: cannot create temporary file: createtemp " +
                                     files_.Path("no-such-dir") + "/diff-*: no such file or directory");
}

TEST_F(DiffTest, AnInterruptReportedByTheRunnerEndsLikeTheSignalOnceTheFilesAreGone) {
  Install(Desired());
  auto s = Diff([&](const util::ProcessSpec& spec) {
    EXPECT_EQ(tmp_.Files().size(), 2u);
    util::ExitStatus st;
    st.Code = -1;
    st.Signal = SIGINT;
    st.Interrupted = SIGINT;
    (void)spec;
    return util::Result<util::ExitStatus>(st);
  });
  EXPECT_EQ(ExitCode(s), 130);
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(tmp_.Files().empty());
}

TEST(DiffExecutable, RunsTheSystemsDiffOnThePair) {
  TempDir dir;
  DiffPair pair;
  pair.From.File = dir.Write("diff-live", "a: 1\n");
  pair.To.File = dir.Write("diff-new", "a: 2\n");
  std::istringstream in;
  std::ostringstream out, err;
  DiffExecutable diff{util::RunProcess, cmd::IOStreams{in, out, err}, true};
  auto st = diff.Run(pair);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(st->Code, 1);
  EXPECT_EQ(out.str(), "--- live\n+++ new\n@@ -1 +1 @@\n-a: 1\n+a: 2\n");
}

}  // namespace
}  // namespace tarvex::cmd::manifest
