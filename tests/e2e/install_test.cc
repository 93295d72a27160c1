// make install's work: the binary and the completion files, staged under a
// DESTDIR, where each shell finds them; uninstall takes them away again.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.h"
#include "support/run_binary.h"

namespace tarvex {
namespace {

std::string FindShell(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

testing::RunResult Install(const std::string& action, const std::string& destdir, const std::string& prefix) {
  testing::RunOptions options;
  options.working_dir = testing::SourcePath(".");
  options.env = {{"BINARY", testing::TarvexBinary()}, {"DESTDIR", destdir}, {"PREFIX", prefix}};
  return testing::Run("/bin/bash", {testing::SourcePath("scripts/install.sh"), action}, options);
}

TEST(InstallTest, StagesTheBinaryAndTheCompletionFilesWhereTheShellsLookAndRemovesThem) {
  testing::TempDir dir;
  std::string stage = dir.path() + "/stage";
  auto installed = Install("install", stage, "/usr/local");
  ASSERT_EQ(installed.status, 0) << installed.err;
  std::string root = stage + "/usr/local";
  struct File {
    std::string path;
    std::string shell;  // the completion script it holds; empty: the binary
  } files[] = {
      {root + "/bin/tarvexctl", ""},
      {root + "/share/bash-completion/completions/tarvexctl", "bash"},
      {root + "/share/zsh/site-functions/_tarvexctl", "zsh"},
      {root + "/share/fish/vendor_completions.d/tarvexctl.fish", "fish"},
  };
  for (const auto& f : files) {
    EXPECT_EQ(Mode(f.path), f.shell.empty() ? 0755u : 0644u) << f.path;
    if (!f.shell.empty()) {
      EXPECT_EQ(testing::ReadFile(f.path), testing::RunTarvex({"completion", f.shell}).out) << f.path;
    }
  }

  // Each shell finds its file by its own rules, the binary by PATH.
  std::string path_env = root + "/bin:/usr/bin:/bin";
  testing::RunOptions shell;
  shell.working_dir = dir.path();
  shell.env = {{"PATH", path_env},
               {"HOME", dir.path()},
               {"XDG_DATA_DIRS", root + "/share"},
               {"XDG_CONFIG_HOME", dir.path() + "/.config"},
               {"XDG_DATA_HOME", dir.path() + "/.data"},
               {"XDG_CACHE_HOME", dir.path() + "/.cache"}};
  auto bash = testing::Run("/bin/bash",
                           {"-c",
                            "source \"${XDG_DATA_DIRS}/bash-completion/completions/tarvexctl\"; "
                            "COMP_LINE='tarvexctl vers'; COMP_POINT=${#COMP_LINE}; __tarvexctl_complete; "
                            "echo \"${COMPREPLY[@]}\""},
                           shell);
  EXPECT_EQ(bash.out, "version\n") << bash.err;
  if (std::string zsh = FindShell("zsh"); !zsh.empty()) {
    auto r = testing::Run(zsh,
                          {"-f", "-c",
                           "compdef() { :; }; _describe() { print -rl -- \"${(@P)2}\"; }; fpath=(" + root +
                               "/share/zsh/site-functions $fpath); autoload -U _tarvexctl; "
                               "words=(tarvexctl vers); CURRENT=2; _tarvexctl"},
                          shell);
    EXPECT_EQ(r.out, "version:Print the current client version information\n") << r.err;
  }
  if (std::string fish = FindShell("fish"); !fish.empty()) {
    // Without -N: the paths of the vendor directories are set by fish's own start-up file.
    auto r = testing::Run(fish, {"-c", "complete -C 'tarvexctl vers'"}, shell);
    EXPECT_EQ(r.out, "version\tPrint the current client version information\n") << r.err;
  }

  auto removed = Install("uninstall", stage, "/usr/local");
  ASSERT_EQ(removed.status, 0) << removed.err;
  for (const auto& f : files) EXPECT_FALSE(std::filesystem::exists(f.path)) << f.path;
}

TEST(InstallTest, APrefixMovesEverythingAndAMissingBinaryIsAnError) {
  testing::TempDir dir;
  auto installed = Install("install", dir.path(), "/opt/tarvex");
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/opt/tarvex/bin/tarvexctl"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/opt/tarvex/share/zsh/site-functions/_tarvexctl"));

  testing::RunOptions options;
  options.env = {{"BINARY", dir.path() + "/none"}, {"DESTDIR", dir.path() + "/other"}};
  auto r = testing::Run("/bin/bash", {testing::SourcePath("scripts/install.sh"), "install"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not built"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/other"));
}

}  // namespace
}  // namespace tarvex
