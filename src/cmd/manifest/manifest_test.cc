#include "cmd/manifest/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/manifest/test_support_test.h"

namespace tarvex::cmd::manifest {
namespace {

using ::testing::HasSubstr;

TEST(ManifestCommandTest, GroupHoldsRenderAndListApplicationsAndPrintsHelpAlone) {
  std::istringstream in;
  std::ostringstream out, err;
  testing::TestFactory tf;
  cmd::GlobalOptions g;
  auto group = NewManifestCommand(in, out, err, tf.factory, g);
  EXPECT_EQ(group->use, "manifest");
  EXPECT_EQ(group->short_desc, "Manage file based manifest or desired configuration");
  EXPECT_TRUE(group->silence_usage);
  ASSERT_EQ(group->Commands().size(), 2u);
  EXPECT_EQ(group->Commands()[0]->use, "render PATH");
  EXPECT_EQ(group->Commands()[1]->use, "list-applications PATH");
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

}  // namespace
}  // namespace tarvex::cmd::manifest
