#include "cncf/registry/challenge.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(ParseChallengeTest, SchemesAndParameters) {
  Challenge bearer = ParseChallenge(
      R"(Bearer realm="https://auth.example.com/token",service="registry.example.com",scope="repository:team/app:pull,delete")");
  EXPECT_EQ(bearer.Scheme, "bearer");
  EXPECT_EQ(bearer.Param("realm"), "https://auth.example.com/token");
  EXPECT_EQ(bearer.Param("service"), "registry.example.com");
  // A comma inside quotes belongs to the value.
  EXPECT_EQ(bearer.Param("scope"), "repository:team/app:pull,delete");

  Challenge basic = ParseChallenge(R"(Basic realm="say \"hi\"", charset=UTF-8)");
  EXPECT_EQ(basic.Scheme, "basic");
  EXPECT_EQ(basic.Param("realm"), "say \"hi\"");
  EXPECT_EQ(basic.Param("charset"), "UTF-8");

  // Only the first of several challenges is taken.
  Challenge first = ParseChallenge(R"(Basic realm="a", Bearer realm="b")");
  EXPECT_EQ(first.Scheme, "basic");
  EXPECT_EQ(first.Param("realm"), "a");

  EXPECT_EQ(ParseChallenge("").Scheme, "");
}

}  // namespace
}  // namespace tarvex::cncf::registry
