/*
 * Tests how one command group is picked from the arguments and whether a root built with just that
 * group behaves like the full one. The first two tests check the choice and its need for handlers
 * on fixed inputs; the last passes the chosen group to NewRootCommand and compares the result with
 * a whole tree.
 */
#include "cmd/root/groups.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cmd/root/root_command.h"

namespace tarvex::cmd {
namespace {

// In the `--kubeconfig=/k` case the first argument is skipped as a known flag with its value
// attached, "debug" as the value of --log-level, and "health" is the first word left. A lone
// `--context` runs off the end and gives an empty group.
TEST(RequestedGroupTest, NamesTheGroupOnlyWhenNothingBeforeItNeedsTheWholeTree) {
  struct Case {
    cli::Args args;
    std::string_view group;
  } cases[] = {
      {{"version"}, "version"},
      {{"manifest", "render", "x.json"}, "manifest"},
      {{"--context", "prod", "snapshot", "list"}, "snapshot"},
      {{"--kubeconfig=/k", "--log-level", "debug", "health", "check"}, "health"},
      {{"registry", "--help"}, "registry"},
      {{}, ""},
      {{"--help"}, ""},
      {{"-v"}, ""},
      {{"help", "manifest"}, ""},
      {{"completion", "bash"}, ""},
      {{"__complete", "snapshot", ""}, ""},
      {{"manfest", "render"}, ""},
      {{"--unknown", "version"}, ""},
      {{"--unknown=1", "version"}, ""},
      {{"--context"}, ""},
      {{"--", "version"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequestedGroup(c.args), c.group) << ::testing::PrintToString(c.args);
  }
}

TEST(RequestedGroupTest, OnlyTheManifestGroupNeedsTheProductHandlers) {
  EXPECT_TRUE(GroupNeedsHandlers("manifest"));
  EXPECT_TRUE(GroupNeedsHandlers("")) << "the whole tree holds the manifest group";
  for (std::string_view g : {"version", "registry", "snapshot", "sso", "health"}) {
    EXPECT_FALSE(GroupNeedsHandlers(g)) << g;
  }
}

// A root built with one group must answer that group's commands exactly as
// the whole tree does.
TEST(RequestedGroupTest, ARootWithOneGroupPrintsWhatTheWholeTreePrints) {
  const cli::Args runs[] = {
      {"version", "--help"},         {"manifest", "--help"},        {"manifest", "render", "--help"},
      {"snapshot", "restore", "-h"}, {"registry", "cleanup", "-h"}, {"health", "nosuch"},
      {"sso", "--nosuch"},
  };
  for (const cli::Args& args : runs) {
    std::istringstream in1, in2;
    std::ostringstream out1, err1, out2, err2;
    auto whole = NewRootCommand(in1, out1, err1);
    auto lazy = NewRootCommand(in2, out2, err2, RequestedGroup(args));
    // An empty group would make lazy a whole tree too, and the comparisons below would then hold
    // without testing anything.
    ASSERT_EQ(lazy->Commands().size(), 1u) << ::testing::PrintToString(args);
    EXPECT_EQ(whole->Execute(args).ok(), lazy->Execute(args).ok());
    EXPECT_EQ(out1.str(), out2.str()) << ::testing::PrintToString(args);
    EXPECT_EQ(err1.str(), err2.str()) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace tarvex::cmd
