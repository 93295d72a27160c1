/*
 * Runs command lines through a small command tree and compares the parsed variables, the returned
 * status and the exact text on the output and error streams. Tree wires the commands to its own
 * fields: flags write into its members and run functions record which leaf ran and with what
 * arguments, so a test calls Exec and then reads the Tree. Streams and variables keep their
 * contents between calls, which is why table tests build a fresh Tree per case and others clear a
 * stream before reusing one. The completion tests mostly call Complete directly and add the
 * standard commands first, as they do not go through Execute.
 */
#include "cli/command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_internal.h"
#include "cli/exit_status.h"
#include "util/go_quote.h"

namespace tarvex::cli {
namespace {

// A flag value with a fixed set of texts. Set checks before it assigns, so a refused text leaves
// the old value in place. Type gives the word after the flag in help ("--output output"), String
// gives the default shown there, and Choices supplies the candidates that completion offers.
class OutputValue : public Value {
 public:
  std::string String() const override { return v; }
  util::Status Set(const std::string& text) override {
    if (text != "json" && text != "yaml") return util::Error::New("output needs to be one of [json,yaml]");
    v = text;
    return util::Ok();
  }
  std::string Type() const override { return "output"; }
  std::vector<std::string> Choices() const override { return {"json", "yaml"}; }
  std::string v = "yaml";
};

// A small tree shaped like the real one: root with persistent flags, a group,
// and a leaf with local flags of every kind.
struct Tree {
  // Members are destroyed in reverse order, so the streams, declared before root, outlive the
  // commands that were given them.
  std::ostringstream out, err;
  std::istringstream in;
  std::unique_ptr<Command> root = std::make_unique<Command>();
  // The initial values double as the flags' defaults: help prints (default "error") for log-level
  // and no default at all for the empty kubeconfig.
  std::string level = "error", kubeconfig;
  OutputValue output;
  // headers starts out true so that "--headers=false" has a visible effect and help has a boolean
  // default to print.
  bool all = false, force = false, headers = true;
  // Starts with one element to tell replacing from appending: the first -n on a line drops
  // "default", later ones add to what the line has given so far.
  std::vector<std::string> names{"default"};
  std::string required_name;
  int attempts = 5;
  Args got_args;
  // Stays empty until a leaf's run function is reached, so an empty string after Exec shows that
  // parsing, a check or a help request ended the command earlier.
  std::string ran;
  bool pre_ran = false;

  // The lambdas capture this and the flags are given the addresses of members, so a Tree has to
  // stay at the address where it was constructed; moving one would leave both pointing at the old
  // object.
  Tree() {
    root->use = "tool";
    root->short_desc = "Controls things";
    root->SetIn(in);
    root->SetOut(out);
    root->SetErr(err);
    // Set on the root alone. The parser test expects pre_ran after running "manifest render", so a
    // leaf without a hook of its own has to pick up this one.
    root->persistent_pre_run = [this](Command&, const Args&) {
      pre_ran = true;
      return util::Ok();
    };
    root->run = [](Command& c, const Args&) {
      c.Out() << c.HelpText();
      return util::Ok();
    };
    // Persistent flags belong to the whole tree: "--log-level" is accepted before "manifest",
    // between it and "render", and after the leaf's own argument.
    root->PersistentFlags().String(&level, "log-level", "", "set log level");
    root->PersistentFlags().String(&kubeconfig, "kubeconfig", "", "kubeconfig file");

    auto group = std::make_unique<Command>();
    group->use = "manifest";
    group->short_desc = "Manage manifests";
    // With this check a stray word gives only 'unknown command "bogus" for "tool manifest"'. A
    // group that leaves args unset adds suggestions to that message, as the snapshot test shows.
    group->args = NoArgs();
    // Keeps the error stream down to the single error line, which the quiet half of the usage test
    // compares in full.
    group->silence_usage = true;
    group->run = [](Command& c, const Args&) {
      c.Out() << c.HelpText();
      return util::Ok();
    };

    auto render = std::make_unique<Command>();
    render->use = "render PATH";
    render->short_desc = "Render the file at PATH";
    render->aliases = {"r"};
    render->example = "  tool manifest render config.json -o json";
    // Counts positional words only: in "render -o json c.json" the word json is the value of -o,
    // which leaves one argument.
    render->args = ExactArgs(1);
    render->run = [this](Command&, const Args& a) {
      ran = "render";
      // Keeps a copy of the arguments, so that the test can inspect them after Execute has
      // returned.
      got_args = a;
      return util::Ok();
    };
    render->Flags().Var(&output, "output", "o", "output format. one of [json,yaml]");
    render->Flags().Bool(&all, "all", "a", "all of them");
    render->Flags().Bool(&force, "force", "f", "force it");
    render->Flags().Bool(&headers, "headers", "", "print headers");
    render->Flags().StringSlice(&names, "name", "n", "names");
    // Ownership moves to the group and the local pointer is null afterwards, so everything about
    // the command is set up before this line.
    group->AddCommand(std::move(render));

    auto strict = std::make_unique<Command>();
    strict->use = "strict";
    strict->short_desc = "Needs a flag";
    strict->args = NoArgs();
    strict->run = [this](Command&, const Args&) {
      ran = "strict";
      return util::Ok();
    };
    strict->Flags().String(&required_name, "name", "", "the name");
    // Without --name the command is refused before its run function, which is why the other tests
    // that reach strict's run pass "--name=x".
    strict->Flags().MarkRequired("name");
    strict->Flags().Int(&attempts, "attempts", "", "how many tries");
    // Shares its variable with --name, as no test reads a value through it; it exists so that the
    // help test can check that a hidden flag is left out.
    strict->Flags().String(&required_name, "secret-thing", "", "hidden");
    strict->Flags().MarkHidden("secret-thing");
    group->AddCommand(std::move(strict));
    root->AddCommand(std::move(group));

    auto version = std::make_unique<Command>();
    version->use = "version";
    version->short_desc = "Print the version";
    version->args = NoArgs();
    version->run = [this](Command&, const Args&) {
      ran = "version";
      return util::Ok();
    };
    root->AddCommand(std::move(version));
  }

  // May be called repeatedly on one Tree, but nothing is reset in between: ran, pre_ran, the flag
  // variables and the text in both streams carry over.
  util::Status Exec(const Args& args) { return root->Execute(args); }
};

// Each row gives a command line and the complete state expected after it, defaults included, so a
// flag that wrongly touches another variable is noticed too. In "-afojson" the booleans a and f
// take no value, so parsing goes on to o, which takes the rest, "json". After "--" the word "-o"
// is a plain argument.
TEST(ParserTest, AcceptsTheFlagSyntaxKubectlUsersType) {
  struct Case {
    Args args;
    std::string output;
    bool all, force, headers;
    std::vector<std::string> names;
    std::string level;
    Args positional;
  } cases[] = {
      {{"manifest", "render", "c.json"}, "yaml", false, false, true, {"default"}, "error", {"c.json"}},
      {{"manifest", "render", "--output", "json", "c.json"},
       "json",
       false,
       false,
       true,
       {"default"},
       "error",
       {"c.json"}},
      {{"manifest", "render", "--output=json", "c.json"},
       "json",
       false,
       false,
       true,
       {"default"},
       "error",
       {"c.json"}},
      {{"manifest", "render", "-o", "json", "c.json"},
       "json",
       false,
       false,
       true,
       {"default"},
       "error",
       {"c.json"}},
      {{"manifest", "render", "-ojson", "c.json"},
       "json",
       false,
       false,
       true,
       {"default"},
       "error",
       {"c.json"}},
      {{"manifest", "render", "-af", "c.json"}, "yaml", true, true, true, {"default"}, "error", {"c.json"}},
      {{"manifest", "render", "-afojson", "c.json"},
       "json",
       true,
       true,
       true,
       {"default"},
       "error",
       {"c.json"}},
      {{"manifest", "render", "--headers=false", "c.json"},
       "yaml",
       false,
       false,
       false,
       {"default"},
       "error",
       {"c.json"}},
      {{"manifest", "render", "-n", "a,b", "--name=c", "-nd", "c.json"},
       "yaml",
       false,
       false,
       true,
       {"a", "b", "c", "d"},
       "error",
       {"c.json"}},
      {{
           "manifest",
           "render",
           "c.json",
           "--log-level=",
       },
       "yaml",
       false,
       false,
       true,
       {"default"},
       "",
       {"c.json"}},
      {{"--log-level", "debug", "manifest", "render", "c.json"},
       "yaml",
       false,
       false,
       true,
       {"default"},
       "debug",
       {"c.json"}},
      {{"manifest", "--log-level", "info", "render", "c.json"},
       "yaml",
       false,
       false,
       true,
       {"default"},
       "info",
       {"c.json"}},
      {{"manifest", "render", "--", "-o"}, "yaml", false, false, true, {"default"}, "error", {"-o"}},
      {{"manifest", "r", "c.json"}, "yaml", false, false, true, {"default"}, "error", {"c.json"}},
      // A list value is a CSV record: quotes keep commas, an empty value clears.
      {{"manifest", "render", "-n", "a,\"b,c\",\"say \"\"hi\"\"\"", "c.json"},
       "yaml",
       false,
       false,
       true,
       {"a", "b,c", "say \"hi\""},
       "error",
       {"c.json"}},
      {{"manifest", "render", "--name=", "c.json"}, "yaml", false, false, true, {}, "error", {"c.json"}},
      {{"manifest", "render", "--name=", "-n", "x", "c.json"},
       "yaml",
       false,
       false,
       true,
       {"x"},
       "error",
       {"c.json"}},
  };
  // A fresh Tree per row, because parsed values stay in its fields: after the "-af" row a shared
  // one would still have all and force set.
  for (const auto& c : cases) {
    Tree t;
    util::Status st = t.Exec(c.args);
    std::string label = ::testing::PrintToString(c.args);
    // A failed ASSERT leaves the whole test function, so the rows after it are not tried; the
    // label tells which command line was at fault.
    ASSERT_TRUE(st.ok()) << label << ": " << st.error().Message();
    EXPECT_EQ(t.ran, "render") << label;
    EXPECT_EQ(t.output.v, c.output) << label;
    EXPECT_EQ(t.all, c.all) << label;
    EXPECT_EQ(t.force, c.force) << label;
    EXPECT_EQ(t.headers, c.headers) << label;
    EXPECT_EQ(t.names, c.names) << label;
    EXPECT_EQ(t.level, c.level) << label;
    // Only what is left once command names, flags and flag values are taken away may reach the run
    // function; for "manifest r c.json" that is c.json alone.
    EXPECT_EQ(t.got_args, c.positional) << label;
    EXPECT_TRUE(t.pre_ran) << label;
  }
}

// Pins the exact wording of each refusal, and that nothing ran. The columns in the CSV errors
// count from 1: in a"b the bare quote is at column 2, while the unclosed "ab is three characters
// long and is reported at column 4, just past its end.
TEST(ParserTest, RefusesBadInputWithTheUsualMessages) {
  struct Case {
    Args args;
    std::string error;
  } cases[] = {
      {{"manifest", "render", "--bogus", "c.json"}, "unknown flag: --bogus"},
      {{"manifest", "render", "-x", "c.json"}, "unknown shorthand flag: 'x' in -x"},
      {{"manifest", "render", "c.json", "--output"}, "flag needs an argument: --output"},
      {{"manifest", "render", "c.json", "-o"}, "flag needs an argument: 'o' in -o"},
      {{"manifest", "render", "-o", "xml", "c.json"},
       "invalid argument \"xml\" for \"-o, --output\" flag: output needs to be one of [json,yaml]"},
      {{"manifest", "render", "--headers=maybe", "c.json"},
       "invalid argument \"maybe\" for \"--headers\" flag: strconv.ParseBool: parsing \"maybe\": invalid "
       "syntax"},
      {{"manifest", "render"}, "accepts 1 arg(s), received 0"},
      {{"manifest", "render", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"manifest", "strict"}, "required flag(s) \"name\" not set"},
      {{"manifest", "bogus"}, "unknown command \"bogus\" for \"tool manifest\""},
      {{"version", "extra"}, "unknown command \"extra\" for \"tool version\""},
      // Shorthand messages name the shorthands from the failing one on.
      {{"manifest", "render", "-ax", "c.json"}, "unknown shorthand flag: 'x' in -x"},
      {{"manifest", "render", "c.json", "-ao"}, "flag needs an argument: 'o' in -o"},
      {{"manifest", "render", "-a\x01", "c.json"}, "unknown shorthand flag: '\\x01' in -\x01"},
      // Texts in messages are quoted with escapes.
      {{"manifest", "render", "-o", "x\"y\n", "c.json"},
       "invalid argument \"x\\\"y\\n\" for \"-o, --output\" flag: output needs to be one of [json,yaml]"},
      {{"version", "a\"b"}, "unknown command \"a\\\"b\" for \"tool version\""},
      {{"manifest", "render", "-n", "a\"b", "c.json"},
       "invalid argument \"a\\\"b\" for \"-n, --name\" flag: parse error on line 1, column 2: bare \" in "
       "non-quoted-field"},
      {{"manifest", "render", "-n", "\"ab", "c.json"},
       "invalid argument \"\\\"ab\" for \"-n, --name\" flag: parse error on line 1, column 4: extraneous or "
       "missing \" in quoted-field"},
      {{"manifest", "strict", "--name=x", "--attempts=12a"},
       "invalid argument \"12a\" for \"--attempts\" flag: strconv.ParseInt: parsing \"12a\": invalid syntax"},
      {{"manifest", "strict", "--name=x", "--attempts=0x"},
       "invalid argument \"0x\" for \"--attempts\" flag: strconv.ParseInt: parsing \"0x\": invalid syntax"},
      {{"manifest", "strict", "--name=x", "--attempts", "99999999999"},
       "invalid argument \"99999999999\" for \"--attempts\" flag: strconv.ParseInt: parsing \"99999999999\": "
       "value out of range"},
  };
  for (const auto& c : cases) {
    Tree t;
    util::Status st = t.Exec(c.args);
    std::string label = ::testing::PrintToString(c.args);
    ASSERT_FALSE(st.ok()) << label;
    // The status carries the raw message, control bytes included; escaping happens only when the
    // line is printed, so the two are checked separately.
    EXPECT_EQ(st.error().Message(), c.error) << label;
    EXPECT_EQ(t.ran, "") << label;
    // The printed line escapes raw control bytes the message carries.
    std::string line = "Error: " + util::TerminalSafe(c.error) + "\n";
    // Compares only the beginning of the stream, since usage text follows the error for commands
    // that do not silence it, such as version.
    EXPECT_EQ(t.err.str().substr(0, line.size()), line) << label;
    // Errors and the usage after them go to the error stream, so that output piped elsewhere stays
    // empty on a failure.
    EXPECT_EQ(t.out.str(), "") << label;
  }
}

// The prefix picks the base: 0x1F is 31, 0b101 is 5, and both 0o17 and a bare leading zero are
// octal, so 010 is 8. The last row is the smallest 32-bit value and has to be accepted.
TEST(ParserTest, IntegerFlagsReadGoNumberSyntax) {
  struct Case {
    std::string text;
    int want;
  } cases[] = {{"7", 7},     {"+3", 3},    {"-2", -2},
               {"0x1F", 31}, {"0b101", 5}, {"0o17", 15},
               {"010", 8},   {"0", 0},     {"-2147483648", -2147483648}};
  for (const auto& c : cases) {
    Tree t;
    // The number is passed as a word of its own, so "-2" also checks that the word after a flag
    // that needs a value is taken as that value and not read as a shorthand.
    util::Status st = t.Exec({"manifest", "strict", "--name=x", "--attempts", c.text});
    ASSERT_TRUE(st.ok()) << c.text << ": " << st.error().Message();
    EXPECT_EQ(t.attempts, c.want) << c.text;
  }
}

// The group sets neither args nor run. A word that matches no child must then be refused with
// suggestions, while the bare group name prints help and succeeds.
TEST(ParserTest, AGroupWithoutAnArgsCheckRefusesAMistypedSubCommand) {
  Tree t;
  auto group = std::make_unique<Command>();
  group->use = "snapshot";
  group->short_desc = "Manage snapshots";
  auto child = std::make_unique<Command>();
  child->use = "list";
  child->run = [](Command&, const Args&) { return util::Ok(); };
  group->AddCommand(std::move(child));
  t.root->AddCommand(std::move(group));

  // "lsit" is "list" with two letters swapped, near enough to be suggested though neither is a
  // prefix of the other.
  util::Status st = t.Exec({"snapshot", "lsit"});
  ASSERT_FALSE(st.ok());
  // As the root does, a group names the sub-commands near the word.
  EXPECT_EQ(st.error().Message(),
            "unknown command \"lsit\" for \"tool snapshot\"\n\nDid you mean this?\n\tlist\n");
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with";
  // whatever usage text comes after the prefix is left open.
  EXPECT_EQ(t.err.str().rfind(
                "Error: unknown command \"lsit\" for \"tool snapshot\"\n\nDid you mean this?\n\tlist\n\n"
                "Usage:\n  tool snapshot [command]\n",
                0),
            0u)
      << t.err.str();
  EXPECT_EQ(t.out.str(), "");
  t.err.str("");
  // Asked for its help, the group still shows it.
  ASSERT_TRUE(t.Exec({"snapshot", "lsit", "--help"}).ok());
  EXPECT_EQ(t.out.str().rfind("Manage snapshots\n", 0), 0u) << t.out.str();
  // The stream still holds the help from the call before, and the next check looks at its start,
  // so it has to be emptied first.
  t.out.str("");
  ASSERT_TRUE(t.Exec({"snapshot"}).ok());
  EXPECT_EQ(t.out.str().rfind("Manage snapshots\n\nUsage:\n  tool snapshot [command]\n", 0), 0u)
      << t.out.str();
}

// The commands are added as sync, then snap, so the expected order can only come from sorting. "s"
// begins both names; strict begins with it too but is a child of manifest, so the root does not
// offer it.
TEST(ParserTest, SuggestionsAreListedAlphabetically) {
  Tree t;
  for (const char* name : {"sync", "snap"}) {
    auto c = std::make_unique<Command>();
    c->use = name;
    c->run = [](Command&, const Args&) { return util::Ok(); };
    t.root->AddCommand(std::move(c));
  }
  ASSERT_FALSE(t.Exec({"s"}).ok());
  EXPECT_EQ(t.err.str(),
            "Error: unknown command \"s\" for \"tool\"\n\nDid you mean this?\n\tsnap\n\tsync\n\n"
            "Run 'tool --help' for usage.\n");
}

TEST(ParserTest, UsageFollowsAnErrorUnlessTheCommandIsSilent) {
  Tree loud;
  ASSERT_FALSE(loud.Exec({"version", "extra"}).ok());
  // The help flag is listed although the Tree declares none for version, and the root's persistent
  // flags come under their own heading.
  EXPECT_EQ(loud.err.str(),
            "Error: unknown command \"extra\" for \"tool version\"\n"
            "Usage:\n  tool version [flags]\n\nFlags:\n  -h, --help   help for version\n\n"
            "Global Flags:\n      --kubeconfig string   kubeconfig file\n"
            "      --log-level string    set log level (default \"error\")\n\n");
  // manifest sets silence_usage, so the same kind of error leaves one line and no usage.
  Tree quiet;
  ASSERT_FALSE(quiet.Exec({"manifest", "bogus"}).ok());
  EXPECT_EQ(quiet.err.str(), "Error: unknown command \"bogus\" for \"tool manifest\"\n");
}

TEST(ParserTest, TheErrorLineEscapesWhatCouldSteerTheTerminal) {
  Tree t;
  auto fetch = std::make_unique<Command>();
  fetch->use = "fetch";
  fetch->silence_usage = true;
  fetch->run = [](Command&, const Args&) {
    // Holds an escape byte, a byte that is not valid UTF-8 and a line break followed by a second
    // "Error:". Printed, they become \x1b, \xff and \n as visible text, so everything stays on one
    // line, while the ordinary quotes are left as they are.
    return util::Error::New("dependency \"db\x1b[2J\" of \"web\": Get \"http://h/\xff\": EOF\nError: forged");
  };
  t.root->AddCommand(std::move(fetch));
  ASSERT_FALSE(t.Exec({"fetch"}).ok());
  EXPECT_EQ(t.err.str(),
            "Error: dependency \"db\\x1b[2J\" of \"web\": Get \"http://h/\\xff\": EOF\\nError: forged\n");
}

// An exit status travels as an error so that it can carry a code to the caller, yet it must print
// nothing: the output written before it stays and the error stream remains empty.
TEST(ParserTest, AnExitStatusEndsTheCommandWithoutAnErrorLineOrUsage) {
  Tree t;
  auto compare = std::make_unique<Command>();
  compare->use = "compare";
  compare->run = [](Command& cmd, const Args&) {
    cmd.Out() << "differences\n";
    return NewExitStatus(1);
  };
  t.root->AddCommand(std::move(compare));
  util::Status st = t.Exec({"compare"});
  ASSERT_FALSE(st.ok());
  // ASSERT rather than EXPECT: the next line dereferences the pointer, so the test has to stop
  // here if the error is not an exit status.
  ASSERT_NE(AsExitStatus(st.error()), nullptr);
  EXPECT_EQ(AsExitStatus(st.error())->Code(), 1);
  EXPECT_EQ(t.out.str(), "differences\n");
  EXPECT_EQ(t.err.str(), "");
}

// At the root an unknown command ends with a pointer to --help in place of the usage text that a
// group such as snapshot prints.
TEST(ParserTest, AnUnknownRootCommandSuggestsAndPointsAtHelp) {
  Tree t;
  ASSERT_FALSE(t.Exec({"verison"}).ok());
  EXPECT_EQ(t.err.str(),
            "Error: unknown command \"verison\" for \"tool\"\n\nDid you mean this?\n\tversion\n\n"
            "Run 'tool --help' for usage.\n");
}

// Compares the whole text, as column widths depend on the longest entry of each block. "-o,
// --output output" sets the width in Flags, and three blanks follow it; Global Flags is aligned by
// itself, on "--kubeconfig string". Defaults of false or empty are not printed, strings are
// quoted, and custom values such as yaml are not.
TEST(HelpTest, LaysOutHelpAsKubectlFamilyToolsDo) {
  Tree t;
  ASSERT_TRUE(t.Exec({"manifest", "render", "--help"}).ok());
  EXPECT_EQ(t.ran, "") << "asking for help runs nothing";
  EXPECT_EQ(t.out.str(),
            "Render the file at PATH\n\n"
            "Usage:\n  tool manifest render PATH [flags]\n\n"
            "Aliases:\n  render, r\n\n"
            "Examples:\n  tool manifest render config.json -o json\n\n"
            "Flags:\n"
            "  -a, --all             all of them\n"
            "  -f, --force           force it\n"
            "      --headers         print headers (default true)\n"
            "  -h, --help            help for render\n"
            "  -n, --name strings    names (default [default])\n"
            "  -o, --output output   output format. one of [json,yaml] (default yaml)\n\n"
            "Global Flags:\n"
            "      --kubeconfig string   kubeconfig file\n"
            "      --log-level string    set log level (default \"error\")\n");
  EXPECT_EQ(t.err.str(), "");
}

// completion and help are listed though the Tree adds neither, so running the root has to supply
// them. On the root itself the persistent flags appear under Flags, with no Global Flags block.
TEST(HelpTest, ListsSubCommandsAlphabeticallyWithTheStandardOnes) {
  Tree t;
  ASSERT_TRUE(t.Exec({}).ok());
  EXPECT_EQ(t.out.str(),
            "Controls things\n\n"
            "Usage:\n  tool [flags]\n  tool [command]\n\n"
            "Available Commands:\n"
            "  completion  Generate the autocompletion script for the specified shell\n"
            "  help        Help about any command\n"
            "  manifest    Manage manifests\n"
            "  version     Print the version\n\n"
            "Flags:\n"
            "  -h, --help                help for tool\n"
            "      --kubeconfig string   kubeconfig file\n"
            "      --log-level string    set log level (default \"error\")\n\n"
            "Use \"tool [command] --help\" for more information about a command.\n");
}

TEST(HelpTest, HelpCommandAndHiddenFlags) {
  Tree t;
  ASSERT_TRUE(t.Exec({"help", "manifest", "strict"}).ok());
  EXPECT_NE(t.out.str().find("Needs a flag\n\nUsage:\n  tool manifest strict [flags]"), std::string::npos);
  EXPECT_EQ(t.out.str().find("secret-thing"), std::string::npos);

  Tree unknown;
  // An unknown topic still counts as success; only the message and usage go to the error stream,
  // with nothing on the output.
  ASSERT_TRUE(unknown.Exec({"help", "nope"}).ok());
  EXPECT_EQ(unknown.err.str().rfind("Unknown help topic [`nope`]\nUsage:", 0), 0u);
  EXPECT_EQ(unknown.out.str(), "");

  // Words after a known command are its arguments, not a new topic.
  Tree extra;
  ASSERT_TRUE(extra.Exec({"help", "manifest", "nope"}).ok());
  std::string want = "Manage manifests\n\nUsage:\n  tool manifest [flags]\n  tool manifest [command]\n";
  EXPECT_EQ(extra.out.str().rfind(want, 0), 0u) << extra.out.str();
  EXPECT_EQ(extra.err.str(), "");
}

// A default has to read back as one value: the backslash and quotes in the string are escaped, and
// in the list only "a,b" is quoted, because its comma would otherwise look like a separator.
// FlagUsages gets one flag at a time, so neither entry affects the other's alignment.
TEST(HelpTest, DefaultTextsAreQuotedWithEscapes) {
  std::string dir = "C:\\temp \"x\"";
  FlagSet flags;
  flags.String(&dir, "dir", "", "where to write");
  EXPECT_EQ(FlagUsages({flags.Lookup("dir")}),
            "      --dir string   where to write (default \"C:\\\\temp \\\"x\\\"\")\n");
  std::vector<std::string> list{"a,b", "c"};
  flags.StringSlice(&list, "names", "", "names");
  EXPECT_EQ(FlagUsages({flags.Lookup("names")}), "      --names strings   names (default [\"a,b\",c])\n");
}

TEST(CompletionTest, OffersCommandsFlagsAndFixedFlagValues) {
  Tree t;
  // Complete is called on the tree directly, so the standard commands are added by hand; without
  // them the list for an empty word would lack completion and help.
  AddStandardCommands(*t.root);
  bool no_file = false;
  // Candidates come as "value" or "value\tdescription". Without a tab find returns npos, and
  // substr then keeps the whole line.
  auto names = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.substr(0, l.find('\t')));
    return out;
  };
  EXPECT_EQ(names(Complete(*t.root, {"ver"}, &no_file)), std::vector<std::string>{"version"});
  EXPECT_EQ(names(Complete(*t.root, {""}, &no_file)),
            (std::vector<std::string>{"completion", "help", "manifest", "version"}));
  EXPECT_EQ(names(Complete(*t.root, {"manifest", "render", "--o"}, &no_file)),
            std::vector<std::string>{"--output"});
  // The last word is the one being completed. An empty one stands for a cursor after a blank, so
  // here every fixed value fits.
  EXPECT_EQ(names(Complete(*t.root, {"manifest", "render", "--output", ""}, &no_file)),
            (std::vector<std::string>{"json", "yaml"}));
  EXPECT_EQ(names(Complete(*t.root, {"manifest", "render", "-o", "j"}, &no_file)),
            std::vector<std::string>{"json"});
  // With "=" the flag and its value are one word, so the candidate has to repeat the "--output="
  // part for the shell to replace that word.
  EXPECT_EQ(names(Complete(*t.root, {"manifest", "render", "--output=y"}, &no_file)),
            std::vector<std::string>{"--output=yaml"});
  EXPECT_TRUE(Complete(*t.root, {"manifest", "render", "x"}, &no_file).empty());
  EXPECT_FALSE(no_file) << "a path argument falls back to file names";
}

// Returns the candidates without their descriptions. It builds a new Tree per call, so flags
// parsed for one line cannot affect the next; a caller that does not care about file names may
// leave no_file null, and a local variable then receives the answer.
std::vector<std::string> CompletedNames(const Args& words, bool* no_file = nullptr) {
  Tree t;
  AddStandardCommands(*t.root);
  bool ignored = false;
  std::vector<std::string> out;
  for (const auto& l : Complete(*t.root, words, no_file != nullptr ? no_file : &ignored))
    out.push_back(l.substr(0, l.find('\t')));
  return out;
}

// The words after help are looked up as a path of commands, so "help manifest r" completes among
// manifest's children. File names are never useful there, hence no_file, and an unknown word on
// the path leaves nothing to offer.
TEST(CompletionTest, HelpCompletesTheCommandsItDescribes) {
  bool no_file = false;
  EXPECT_EQ(CompletedNames({"help", "ver"}, &no_file), std::vector<std::string>{"version"});
  EXPECT_TRUE(no_file);
  EXPECT_EQ(CompletedNames({"help", "manifest", "r"}), std::vector<std::string>{"render"});
  EXPECT_EQ(CompletedNames({"help", "manifest", ""}), (std::vector<std::string>{"render", "strict"}));
  EXPECT_TRUE(CompletedNames({"help", "nope", ""}).empty());
}

TEST(CompletionTest, FlagsAreOfferedWithShorthandsAndNotTwice) {
  using Names = std::vector<std::string>;
  // A single dash can still begin either form, so shorthands are listed beside the long names;
  // with "--" typed, as in the next check, only long names fit.
  EXPECT_EQ(CompletedNames({"manifest", "render", "-"}),
            (Names{"--all", "-a", "--force", "-f", "--headers", "--help", "-h", "--kubeconfig", "--log-level",
                   "--name", "-n", "--output", "-o"}));
  // --all and -o are already on the line and drop out; giving a flag by its shorthand counts for
  // the long name too, so --output is missing as well.
  EXPECT_EQ(CompletedNames({"manifest", "render", "--all", "-o", "json", "--"}),
            (Names{"--force", "--headers", "--help", "--kubeconfig", "--log-level", "--name"}));
  // A list flag adds up, so it is offered again.
  EXPECT_EQ(CompletedNames({"manifest", "render", "--name", "a", "--n"}), Names{"--name"});
  // After "--" every word is an argument.
  EXPECT_TRUE(CompletedNames({"manifest", "render", "--", "-"}).empty());
}

TEST(CompletionTest, NoSubCommandFollowsAnArgument) {
  // Starts as true so that the false expected below must have been written by the call.
  bool no_file = true;
  EXPECT_TRUE(CompletedNames({"manifest", "bogus", ""}, &no_file).empty());
  EXPECT_FALSE(no_file);
  // "debug" and "k" are flag values and not arguments, so manifest is still without an argument
  // and its children are offered.
  EXPECT_EQ(CompletedNames({"--log-level", "debug", "manifest", "--kubeconfig", "k", "r"}),
            std::vector<std::string>{"render"});
}

TEST(CompletionTest, CompletionFunctionsGetTheParsedLineAndSetTheDirective) {
  Tree t;
  AddStandardCommands(*t.root);
  Command* render = FindChild(*FindChild(*t.root, "manifest"), "render");
  ASSERT_NE(render, nullptr);
  std::string seen;
  // The callback records what it was given, which shows that the flags before the cursor are
  // parsed into their variables before it is called. It passes args as the names to skip, so words
  // already typed are not offered again.
  render->valid_args_function = [&](Command& cmd, const Args& args, const std::string& to_complete) {
    seen = "args=" + std::to_string(args.size()) +
           " kubeconfig=" + cmd.FindFlag("kubeconfig")->value->String() + " typed=" + to_complete;
    return NamesWithPrefix({"alpha", "beta", "alps"}, to_complete, args);
  };
  ASSERT_TRUE(t.root
                  ->RegisterFlagCompletionFunc("kubeconfig",
                                               [](Command&, const Args&, const std::string&) {
                                                 return Completions{{}, ShellCompDirectiveError};
                                               })
                  .ok());
  // The flag has to exist on the command before a completion function can be tied to it; an
  // unknown name is refused with an error status.
  EXPECT_FALSE(t.root->RegisterFlagCompletionFunc("nope", {}).ok());

  // Runs the hidden __complete command as a shell script would and returns its whole output. The
  // Tree is shared by the calls, so the stream is emptied first.
  auto complete = [&](const Args& words) {
    t.out.str("");
    EXPECT_TRUE(t.Exec([&] {
                   Args a{"__complete"};
                   a.insert(a.end(), words.begin(), words.end());
                   return a;
                 }())
                    .ok());
    return t.out.str();
  };
  // alpha is already typed, beta does not begin with "al", and alps remains. The ":4" line is the
  // directive for no file names.
  EXPECT_EQ(complete({"manifest", "render", "--kubeconfig", "k", "alpha", "al"}), "alps\n:4\n");
  // One argument, alpha: "k" belongs to --kubeconfig, and "al" is the unfinished word, which is
  // passed separately.
  EXPECT_EQ(seen, "args=1 kubeconfig=k typed=al");
  // The cursor is on the flag's value, so the function registered for the flag answers instead of
  // the one for arguments; its error directive gives ":1" with no candidates.
  EXPECT_EQ(complete({"manifest", "render", "--kubeconfig", ""}), ":1\n");
  EXPECT_EQ(complete({"manifest", "render", "--kubeconfig=x"}), ":1\n");
  // Flags with fixed values and sub-commands keep their own answers.
  EXPECT_EQ(complete({"manifest", "render", "-o", "j"}), "json\n:4\n");
  EXPECT_EQ(complete({"manifest", "render", "x", "--o"}),
            "--output\toutput format. one of [json,yaml]\n:4\n");
}

// Names come from the cluster: one that could steer the terminal or split
// into several words is left out, the others offered as they are.
TEST(CompletionTest, NamesThatCannotBeTypedAreNotOffered) {
  // The empty prefix fits every name and nothing is skipped, so only the character check decides.
  // The dropped names hold an escape and a bell, a blank, a tab, which would also be read as the
  // start of a description, and DEL.
  Completions c = NamesWithPrefix(
      {"nightly-1", "evil\x1b]0;x\x07", "two words", "tab\tbed", "del\x7f", "nightly-2"}, "", {});
  EXPECT_EQ(c.Candidates, (std::vector<std::string>{"nightly-1", "nightly-2"}));
}

}  // namespace
}  // namespace tarvex::cli
