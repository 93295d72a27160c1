// The command shell as a user meets it: the built binary, its arguments,
// streams and exit status.

#include <gtest/gtest.h>

#include <regex>

#include "support/run_binary.h"

namespace tarvex {
namespace {

using testing::RunTarvex;

TEST(RootCommandTest, HelpIsPrintedOnStandardOutputWithStatusZero) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"-v"}, {"--version"}, {"--help"}, {"-h"}, {"help"}}) {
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
  EXPECT_EQ(r.out.rfind("Print the current client version information\n\nUsage:\n  tarvexctl version [flags]\n",
                        0),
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

TEST(VersionCommandTest, AnExtraArgumentIsRefusedWithTheUsage) {
  auto r = RunTarvex({"version", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: unknown command \"extra\" for \"tarvexctl version\"\nUsage:\n  tarvexctl version "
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

TEST(CompletionTest, BashCompletesCommandsThroughTheGeneratedScript) {
  auto script = RunTarvex({"completion", "bash"});
  ASSERT_EQ(script.status, 0);
  testing::TempDir dir;
  std::string path = dir.Write("completion.bash", script.out);
  std::string bin = testing::TarvexBinary();
  std::string probe = "source " + path + "\n" +
                      "COMP_LINE='" + bin + " ver'; COMP_POINT=${#COMP_LINE}; COMP_WORDS=(" + bin +
                      " ver); COMP_CWORD=1\n"
                      "__tarvexctl_complete; printf '%s\\n' \"${COMPREPLY[@]}\"\n"
                      "COMP_LINE='" + bin + " --log-f'; COMP_POINT=${#COMP_LINE}; __tarvexctl_complete; "
                      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  auto r = testing::Run("/bin/bash", {"-c", probe});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "version\n--log-format\n");
}

TEST(CompletionTest, EveryShellGetsAScript) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    auto r = RunTarvex({"completion", shell});
    EXPECT_EQ(r.status, 0) << shell;
    EXPECT_NE(r.out.find("__complete"), std::string::npos) << shell;
  }
  EXPECT_EQ(RunTarvex({"completion", "tcsh"}).status, 1);
}

}  // namespace
}  // namespace tarvex
