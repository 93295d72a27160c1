#include "cmd/sso/sso.h"

#include <gtest/gtest.h>

#include "cmd/sso/test_support.h"

namespace tarvex::cmd::sso {
namespace {

TEST(SSOCommandTest, GroupHoldsTheThreeCommandsInOrder) {
  std::istringstream in;
  std::ostringstream out, err;
  testing::NoClusterFactory f;
  GlobalOptions g;
  auto group = NewSSOCommand({in, out, err}, f, g);
  EXPECT_EQ(group->use, "sso");
  EXPECT_EQ(group->short_desc, "Manage SSO for Plinthor components");
  EXPECT_TRUE(group->silence_usage);
  ASSERT_EQ(group->Commands().size(), 3u);
  EXPECT_EQ(group->Commands()[0]->Name(), "generate-connector");
  EXPECT_EQ(group->Commands()[1]->Name(), "generate-rbac");
  EXPECT_EQ(group->Commands()[2]->Name(), "generate-overlays");
  for (const auto& c : group->Commands()) EXPECT_TRUE(c->silence_usage) << c->Name();
  EXPECT_EQ(group->Commands()[1]->short_desc, "generate a sample rbac configuration file for ArgoCD.");
  EXPECT_EQ(group->Commands()[2]->short_desc,
            "Generate Kustomize overlays for the Plinthor's SSO deployment");
}

TEST(SSOCommandTest, AloneItPrintsItsHelp) {
  testing::NoClusterFactory f;
  auto r = tarvex::testing::RunCommand(NewSSOCommand, f, {"sso"});
  ASSERT_TRUE(r.status.ok()) << r.status.error().Message();
  EXPECT_NE(r.out.find("Manage SSO for Plinthor components"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("generate-overlays"), std::string::npos);
}

}  // namespace
}  // namespace tarvex::cmd::sso
