#include "cmd/manifest/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/manifest/test_support_test.h"

namespace tarvex::cmd::manifest {
namespace {

using ::testing::HasSubstr;

TEST(ManifestCommandTest, GroupHoldsItsFourCommandsAndPrintsHelpAlone) {
  std::istringstream in;
  std::ostringstream out, err;
  testing::TestFactory tf;
  cmd::GlobalOptions g;
  auto group = NewManifestCommand({in, out, err}, tf.factory, g);
  EXPECT_EQ(group->use, "manifest");
  EXPECT_EQ(group->short_desc, "Manage file based manifest or desired configuration");
  EXPECT_TRUE(group->silence_usage);
  ASSERT_EQ(group->Commands().size(), 4u);
  EXPECT_EQ(group->Commands()[0]->use, "render PATH");
  EXPECT_EQ(group->Commands()[1]->use, "list-applications PATH");
  EXPECT_EQ(group->Commands()[2]->use, "diff PATH");
  EXPECT_EQ(group->Commands()[3]->use, "apply PATH");
  for (const auto& sub : group->Commands()) EXPECT_TRUE(sub->silence_usage) << sub->use;

  auto* render = group->Commands()[0].get();
  auto* output = render->Flags().Lookup("output");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->shorthand, "o");
  EXPECT_EQ(output->value->String(), "yaml");
  EXPECT_EQ(output->value->Type(), "output");
  EXPECT_THAT(output->value->Choices(), ::testing::ElementsAre("json", "yaml", "values"));
  EXPECT_EQ(output->usage, "output format. one of [json,yaml]");
  ASSERT_NE(render->Flags().Lookup("dependencies"), nullptr);
  EXPECT_EQ(render->Flags().Lookup("dependencies")->usage, "mandatory path to dependencies graph file");
  auto* list = group->Commands()[1].get();
  ASSERT_NE(list->Flags().Lookup("no-headers"), nullptr);
  EXPECT_EQ(list->Flags().Lookup("no-headers")->usage, "if true, print the output without headers");

  cli::Command root;
  root.use = "tarvexctl";
  root.SetOut(out);
  root.SetErr(err);
  root.AddCommand(std::move(group));
  ASSERT_TRUE(root.Execute({"manifest"}).ok());
  EXPECT_THAT(out.str(), HasSubstr("render"));
  EXPECT_THAT(out.str(), HasSubstr("list-applications"));
}

TEST(ManifestCommandTest, DiffAndApplyCarryTheirTextsAndFlags) {
  std::istringstream in;
  std::ostringstream out, err;
  testing::TestFactory tf;
  cmd::GlobalOptions g;
  auto group = NewManifestCommand({in, out, err}, tf.factory, g);
  const cli::Command& diff = *group->Commands()[2];
  EXPECT_EQ(
      diff.short_desc,
      "Load the configuration provided as argument, and compare it to the configuration found live in the "
      "cluster.");
  EXPECT_EQ(diff.long_desc,
            "\n"
            "        Diff configurations specified by file name between the current cluster\n"
            "        configuration, and the configuration as it would be if applied.\n"
            "\n"
            "        The output is always YAML.\n"
            "\n"
            "        By default, the \"diff\" command available in your path will be\n"
            "        run with the \"-u\" (unified diff), \"-N\" (treat absent files as empty) options, and \n"
            "        \"--color\" (color output). Add the \"--no-color\" flag to disable color output.\n"
            "\n"
            "        Exit status:\n"
            "         0\n"
            "        No differences were found.\n"
            "         1\n"
            "        Differences were found.\n"
            "         >1\n"
            "        tarvexctl or diff failed with an error.\n");
  EXPECT_EQ(
      diff.example,
      "\n"
      "        # Diff manifest found in input.json\n"
      "        tarvexctl manifest diff input.json\n"
      "        \n"
      "        # Diff manifest found in input.json, using the configuration found in cluster.kubeconfig\n"
      "        tarvexctl manifest diff input.json --kubeconfig cluster.kubeconfig\n");
  EXPECT_EQ(diff.Flags().Lookup("no-color")->usage, "disable color output");
  EXPECT_EQ(diff.Flags().Lookup("dependencies")->usage, "mandatory path to dependencies graph file");
  EXPECT_NE(diff.Flags().Lookup("show-secrets"), nullptr);
  EXPECT_TRUE(diff.silence_usage);

  const cli::Command& apply = *group->Commands()[3];
  EXPECT_EQ(apply.short_desc, "Load the configuration found at PATH, and apply it to the cluster.");
  EXPECT_EQ(apply.Flags().Lookup("dry-run")->usage,
            "if true, just print the result of the command, without applying it");
  EXPECT_EQ(apply.Flags().Lookup("dependencies")->usage, "mandatory path to dependencies graph file");
  EXPECT_TRUE(apply.silence_usage);
  for (const cli::Command* c : {&diff, &apply}) {
    auto checked = c->args(*c, {});
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().Message(), "accepts 1 arg(s), received 0");
  }
}

}  // namespace
}  // namespace tarvex::cmd::manifest
