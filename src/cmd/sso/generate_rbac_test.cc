#include "cmd/sso/generate_rbac.h"

#include <gtest/gtest.h>

#include "cmd/sso/test_support.h"

namespace tarvex::cmd::sso {
namespace {

using testing::RunSSO;

// The policy built line by line from its roles, so that a slip in the
// literal shows up as a difference.
std::string PolicyFromTable() {
  struct Block {
    std::string role;
    std::vector<std::array<std::string, 3>> lines;
  } blocks[] = {
      {"role:org-admin",
       {{"applications", "*", "*/*"},
        {"clusters", "get", "*"},
        {"repositories", "get", "*"},
        {"repositories", "create", "*"},
        {"repositories", "update", "*"},
        {"repositories", "delete", "*"},
        {"logs", "get", "*"},
        {"exec", "create", "*/*"}}},
      {"role:readonly",
       {{"applications", "get", "*/*"},
        {"certificates", "get", "*"},
        {"clusters", "get", "*"},
        {"repositories", "get", "*"},
        {"projects", "get", "*"},
        {"accounts", "get", "*"},
        {"gpgkeys", "get", "*"},
        {"logs", "get", "*/*"}}},
      {"role:developer",
       {{"certificates", "get", "*"},
        {"clusters", "get", "*"},
        {"repositories", "get", "*"},
        {"projects", "get", "*"},
        {"accounts", "get", "*"},
        {"gpgkeys", "get", "*"},
        {"logs", "get", "*/*"},
        {"applications", "create", "*/*"},
        {"applications", "update", "*/*"},
        {"applications", "delete", "*/*"},
        {"applications", "sync", "*/*"},
        {"applications", "override", "*/*"},
        {"applications", "action/*", "*/*"}}},
  };
  std::string policy;
  for (const auto& block : blocks) {
    for (const auto& l : block.lines) {
      policy += "p, " + block.role + ", " + l[0] + ", " + l[1] + ", " + l[2] + ", allow\n";
    }
    policy += "\n";
  }
  policy += "g, admins, role:org-admin\ng, developers, role:developer\ng, readonly, role:readonly\n";
  return policy;
}

TEST(GenRBACTest, PrintsTheExamplePolicy) {
  auto got = RunSSO({"generate-rbac"});
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  EXPECT_EQ(got.out, PolicyFromTable());
  EXPECT_EQ(got.out.size(), 1423u);
  EXPECT_EQ(got.err, "");
}

TEST(GenRBACTest, RefusesArgumentsAndReportsAFailedWrite) {
  EXPECT_FALSE(RunSSO({"generate-rbac", "x"}).status.ok());
  std::ostream broken(nullptr);
  std::istringstream in;
  testing::NoClusterFactory f;
  genRBACOptions opts{{in, broken, broken}, f};
  auto status = opts.Run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message().rfind("error writing output: ", 0), 0u);
}

}  // namespace
}  // namespace tarvex::cmd::sso
