#include "cmd/manifest/diff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "cli/exit_status.h"
#include "cmd/manifest/diff_process.h"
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
  util::Status Diff(const ProcessRunner& exec = runProcess, bool show_secrets = false, bool no_color = true,
                    const std::string& json = kSuiteConfig) {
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
  auto s = Diff(runProcess, /*show_secrets=*/true);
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
        [&](const std::string& program, const std::vector<std::string>& args, std::ostream&, std::ostream&) {
          seen = args;
          seen.insert(seen.begin(), program);
          for (size_t i = args.size() - 2; i < args.size(); ++i) {
            struct stat st {};
            EXPECT_EQ(::stat(args[i].c_str(), &st), 0) << args[i];
            modes.push_back(st.st_mode & 0777);
          }
          return util::Result<int>(0);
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
  const Case cases[] = {
      {[](const std::string&, const std::vector<std::string>&, std::ostream&, std::ostream& err) {
         err << "diff: extra operand\n";
         return util::Result<int>(2);
       },
       "failed to run \"diff\": exit status 2"},
      {[](const std::string&, const std::vector<std::string>&, std::ostream&, std::ostream&) {
         return util::Result<int>(util::Error::New("exec: \"diff\": executable file not found in $PATH"));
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
  auto s = Diff([](const std::string&, const std::vector<std::string>&, std::ostream&, std::ostream&) {
    ADD_FAILURE() << "diff must not run";
    return util::Result<int>(0);
  });
  ASSERT_FALSE(s.ok());
  EXPECT_THAT(s.error().Message(),
              ::testing::StartsWith("cannot create differ object: cannot create temporary file: "));
}

TEST(RunProcess, ReportsExitStatusOutputAndAMissingProgram) {
  std::ostringstream out, err;
  auto ok = runProcess("sh", {"-c", "echo out; echo err >&2; exit 3"}, out, err);
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(*ok, 3);
  EXPECT_EQ(out.str(), "out\n");
  EXPECT_EQ(err.str(), "err\n");
  auto missing = runProcess("tarvex-no-such-program", {}, out, err);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(),
            "exec: \"tarvex-no-such-program\": executable file not found in $PATH");
}

}  // namespace
}  // namespace tarvex::cmd::manifest
