// The command shell as a user meets it: the built binary, its arguments,
// streams and exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "support/files.h"
#include "support/run_binary.h"

namespace tarvex {
namespace {

using testing::RunTarvex;

TEST(RootCommandTest, HelpIsPrintedOnStandardOutputWithStatusZero) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-v"}, {"--version"}, {"--help"}, {"-h"}, {"help"}}) {
    auto r = RunTarvex(args);
    std::string label = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, 0) << label << r.err;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.out.rfind("Controls the Tarvex Ferro Suite deployment\n\nUsage:\n  tarvexctl [flags]\n"
                          "  tarvexctl [command]\n\nAvailable Commands:\n",
                          0),
              0u)
        << label << r.out;
    EXPECT_NE(r.out.find("  version     Print the current client version information\n"), std::string::npos);
    EXPECT_NE(r.out.find("      --log-level string    set log level. one of [debug,info,warn,error] "
                         "(default \"error\")\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  -v, --version             version for tarvexctl\n"), std::string::npos) << r.out;
  }
}

TEST(RootCommandTest, HelpVersionShowsTheVersionCommandsHelp) {
  auto r = RunTarvex({"help", "version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out.rfind("Print the current client version information\n\nUsage:\n  tarvexctl version [flags]\n", 0),
      0u)
      << r.out;
  EXPECT_NE(r.out.find("Global Flags:\n      --context string      name of the kubeconfig context to use\n"),
            std::string::npos)
      << r.out;
}

TEST(VersionCommandTest, PrintsFourAlignedLines) {
  auto r = RunTarvex({"version", "--kubeconfig", "/nonexistent/kubeconfig"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::regex layout(
      "Version:       0\\.0\\.0-dev(\\+[^\n]+)?\n"
      "GitCommit:     ([0-9a-f]{40})?\n"
      "BuildDate:     [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9:]{8} UTC [0-9]{4}\n"
      "GitTreeState:  (clean|dirty)?\n");
  EXPECT_TRUE(std::regex_match(r.out, layout)) << r.out;
}

TEST(VersionCommandTest, JSONAndYAMLAreKubectlsClientVersionRecord) {
  auto text = RunTarvex({"version"});
  auto json = RunTarvex({"version", "-o", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text.out, m, std::regex("Version: +([^\n]*)\nGitCommit: +([^\n]*)\n")));
  EXPECT_TRUE(
      json.out.starts_with("{\n  \"clientVersion\": {\n    \"major\": \"0\",\n    \"minor\": \"0\",\n"
                           "    \"gitVersion\": \"" +
                           m[1].str() + "\",\n    \"gitCommit\": \"" + m[2].str() + "\",\n"))
      << json.out;
  EXPECT_NE(json.out.find("    \"platform\": \"linux/"), std::string::npos) << json.out;
  auto yaml = RunTarvex({"version", "--output=yaml"});
  ASSERT_EQ(yaml.status, 0) << yaml.err;
  EXPECT_TRUE(yaml.out.starts_with("clientVersion:\n  buildDate: ")) << yaml.out;
  EXPECT_NE(yaml.out.find("\n  gitVersion: " + m[1].str() + "\n  major: \"0\"\n"), std::string::npos)
      << yaml.out;
  auto bad = RunTarvex({"version", "-o", "wide"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(
      bad.err.starts_with("Error: invalid argument \"wide\" for \"-o, --output\" flag: output needs to be "
                          "one of [json,yaml]\n"))
      << bad.err;
}

TEST(VersionCommandTest, AnExtraArgumentIsRefusedWithTheUsage) {
  auto r = RunTarvex({"version", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err.rfind("Error: unknown command \"extra\" for \"tarvexctl version\"\nUsage:\n  tarvexctl version "
                  "[flags]\n",
                  0),
      0u)
      << r.err;
}

TEST(LoggingFlagsTest, FormatIsExactLevelIsCaseInsensitiveFormatCheckedFirst) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--log-format", "JSON", "version"}, 1, "Error: unknown log format: JSON\n"},
      {{"--log-level", "WARN", "version"}, 0, ""},
      {{"--log-level", "loud", "version"}, 1, "Error: unknown log level: loud\n"},
      {{"--log-format", "xml", "--log-level", "loud", "version"}, 1, "Error: unknown log format: xml\n"},
      {{"--log-format=json", "--log-level=debug", "version"}, 0, ""},
  };
  for (const auto& c : cases) {
    auto r = RunTarvex(c.args);
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << label << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << label;
    }
  }
}

TEST(ParserErrorsTest, UnknownCommandsAndFlagsFailWithStatusOne) {
  auto r = RunTarvex({"bogus"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: unknown command \"bogus\" for \"tarvexctl\"\nRun 'tarvexctl --help' for usage.\n");
  r = RunTarvex({"version", "--bogus"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: unknown flag: --bogus\n", 0), 0u);
}

TEST(ParserErrorsTest, AMistypedCommandGetsTheNearNames) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"manifest", "rendr"},
       "Error: unknown command \"rendr\" for \"tarvexctl manifest\"\n\nDid you mean this?\n\trender\n\n"},
      {{"verison"},
       "Error: unknown command \"verison\" for \"tarvexctl\"\n\nDid you mean this?\n\tversion\n\n"
       "Run 'tarvexctl --help' for usage.\n"},
      {{"snapshot", "restore", "hist"},
       "Error: unknown command \"hist\" for \"tarvexctl snapshot restore\"\n\nDid you mean "
       "this?\n\thistory\n\n"
       "Usage:\n  tarvexctl snapshot restore [command]\n"},
  };
  for (const auto& c : cases) {
    auto r = RunTarvex(c.args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
  }
}

// The path of a shell, or empty when it is not installed.
std::string FindShell(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A shell run that reads no user configuration and writes none outside dir.
testing::RunOptions ShellOptions(const testing::TempDir& dir) {
  testing::RunOptions options;
  options.working_dir = dir.path();
  options.env = {{"HOME", dir.path()},
                 {"XDG_CONFIG_HOME", dir.path() + "/.config"},
                 {"XDG_DATA_HOME", dir.path() + "/.data"},
                 {"XDG_CACHE_HOME", dir.path() + "/.cache"}};
  return options;
}

std::string CompletionScript(const testing::TempDir& dir, const std::string& shell, const std::string& name) {
  auto script = RunTarvex({"completion", shell});
  EXPECT_EQ(script.status, 0) << script.err;
  return dir.Write(name, script.out);
}

// Each case is the line typed so far, after the program's path, and the
// candidates the shell then has, one per line, in the shell's order.
struct CompletionCase {
  std::string line;
  std::string want;
};

TEST(CompletionTest, BashCompletesCommandsThroughTheGeneratedScript) {
  testing::TempDir dir;
  std::string path = CompletionScript(dir, "bash", "completion.bash");
  std::string bin = testing::TarvexBinary();
  // Bash splits the current word at "=" (COMP_WORDBREAKS), so after
  // "--output=" it completes the value alone.
  CompletionCase cases[] = {
      {"ver", "version\n"},
      {"--log-f", "--log-format\n"},
      {"help ver", "version\n"},
      {"help manifest li", "list-applications\n"},
      {"manifest render --output=j", "json\n"},
      {"manifest render -o ", "json\nyaml\nvalues\n"},
      {"manifest render --dep", "--dependencies\n"},
      {"--log-level debug manifest re", "render\n"},
      {"completion z", "zsh\n"},
  };
  std::string probe = "source " + path + "\n" +
                      "t() { COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}; COMPREPLY=(); __tarvexctl_complete; "
                      "printf '%s\\n' \"${COMPREPLY[@]}\"; echo --; }\n";
  for (const auto& c : cases) probe += "t '" + bin + " " + c.line + "'\n";
  auto r = testing::Run("/bin/bash", {"-c", probe}, ShellOptions(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  for (const auto& c : cases) want += c.want + "--\n";
  EXPECT_EQ(r.out, want);
}

TEST(CompletionTest, ZshCompletesThroughTheGeneratedScript) {
  std::string zsh = FindShell("zsh");
  if (zsh.empty()) GTEST_SKIP() << "zsh is not installed";
  testing::TempDir dir;
  std::string path = CompletionScript(dir, "zsh", "_tarvexctl");
  dir.Write("config.json", "{}");
  std::string bin = testing::TarvexBinary();
  // The completion system's own functions are stood in for, so that the
  // script's candidates show as "name:description" lines.
  CompletionCase cases[] = {
      {"ver", "version:Print the current client version information\n"},
      {"help ver", "version:Print the current client version information\n"},
      {"manifest render --output=j", "--output=json\n"},
      {"manifest render -o ", "json\nyaml\nvalues\n"},
      {"manifest render co", "<files>\n"},
      {"completion ",
       "bash:Generate the autocompletion script for bash\n"
       "fish:Generate the autocompletion script for fish\n"
       "powershell:Generate the autocompletion script for powershell\n"
       "zsh:Generate the autocompletion script for zsh\n"},
  };
  std::string probe =
      "compdef() { :; }\n"
      "_describe() { print -rl -- \"${(@P)2}\"; }\n"
      "_files() { print -r -- '<files>'; }\n"
      "source " +
      path +
      "\n"
      "t() { words=(${=1}); [[ $1 == *' ' ]] && words+=(''); CURRENT=${#words}; "
      "__tarvexctl_complete; print -- --; }\n";
  for (const auto& c : cases) probe += "t '" + bin + " " + c.line + "'\n";
  // Installed on $fpath, the script completes on its first use too.
  probe += "fpath=(" + dir.path() +
           " $fpath); autoload -U _tarvexctl\n"
           "words=(" +
           bin + " vers); CURRENT=2; _tarvexctl; print -- --\n";
  auto r = testing::Run(zsh, {"-f", "-c", probe}, ShellOptions(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  for (const auto& c : cases) want += c.want + "--\n";
  want += "version:Print the current client version information\n--\n";
  EXPECT_EQ(r.out, want);
}

TEST(CompletionTest, FishCompletesThroughTheGeneratedScript) {
  std::string fish = FindShell("fish");
  if (fish.empty()) GTEST_SKIP() << "fish is not installed";
  testing::TempDir dir;
  std::string path = CompletionScript(dir, "fish", "tarvexctl.fish");
  dir.Write("config.json", "{}");
  std::string bin = testing::TarvexBinary();
  // "complete -C" runs fish's own completion of a command line.
  CompletionCase cases[] = {
      {"ver", "version\tPrint the current client version information\n"},
      {"help ver", "version\tPrint the current client version information\n"},
      {"manifest render --output=j", "--output=json\n"},
      {"manifest render -o ", "json\nvalues\nyaml\n"},
      {"manifest render --dep", "--dependencies\tmandatory path to dependencies graph file\n"},
      // Where no candidate exists and file names fit, fish offers them.
      {"manifest render co", "config.json\n"},
  };
  std::vector<std::string> args{
      "-N", "-c", "source $argv[1]; for l in $argv[2..-1]; complete -C \"$l\"; echo ==; end", path};
  for (const auto& c : cases) args.push_back(bin + " " + c.line);
  auto r = testing::Run(fish, args, ShellOptions(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  for (const auto& c : cases) want += c.want + "==\n";
  EXPECT_EQ(r.out, want);
}

TEST(CompletionTest, EveryShellGetsAScript) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    auto r = RunTarvex({"completion", shell});
    EXPECT_EQ(r.status, 0) << shell;
    EXPECT_NE(r.out.find("__complete"), std::string::npos) << shell;
  }
  EXPECT_EQ(RunTarvex({"completion", "tcsh"}).status, 1);
}

TEST(OutputTest, AFullDiskIsReportedWithTheSystemsReasonAndNoUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const std::string config = testing::SourcePath("examples/cluster_config.json");
  const std::string kFull = "write /dev/stdout: no space left on device\n";
  std::vector<Case> cases = {
      {{"version"}, "Error: cannot write version: write /dev/stdout: no space left on device\n"},
      {{"sso", "generate-connector", "-t", "ldap"},
       "Error: failed to write the example connector: error writing output: write /dev/stdout: no space left "
       "on device\n"},
      {{"manifest", "render", config}, "Error: unable to write YAML output: " + kFull},
      {{"manifest", "render", config, "-o", "json"}, "Error: unable to write JSON output: " + kFull},
      {{"manifest", "render", config, "-o", "values"}, "Error: unable to write YAML output: " + kFull},
      {{"manifest", "list-applications", config}, "Error: cannot write the application list: " + kFull},
      {{"completion", "bash"}, "Error: " + kFull},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full", testing::TarvexBinary()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = testing::Run("/bin/sh", args);
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.err, c.want) << label;
  }
}

}  // namespace
}  // namespace tarvex
