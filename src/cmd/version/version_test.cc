#include "cmd/version/version.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvex::cmd::version {
namespace {

TEST(BuildVersionTest, JoinsThePartsThatAreSet) {
  struct Case {
    BuildInfo v;
    std::string want;
  } cases[] = {
      {{"0", "0", "0", "dev", "3086085", "", "", ""}, "0.0.0-dev+3086085"},
      {{"0", "0", "", "", "", "", "", ""}, "0.0"},
      {{"1", "2", "3", "", "", "", "", ""}, "1.2.3"},
      {{"1", "2", "", "rc1", "", "", "", ""}, "1.2-rc1"},
      {{"", "", "", "", "", "", "", ""}, "."},
  };
  for (const auto& c : cases) EXPECT_EQ(buildVersion(c.v), c.want);
}

TEST(PrintVersionTest, AlignsTheValuesAtTheSixteenthCharacter) {
  std::ostringstream out;
  BuildInfo v{"0", "0", "0", "dev", "", "Thu Oct 13 21:32:33 UTC 2022", "abc123", "clean"};
  ASSERT_TRUE(PrintVersion(v, out).ok());
  EXPECT_EQ(out.str(),
            "Version:       0.0.0-dev\n"
            "GitCommit:     abc123\n"
            "BuildDate:     Thu Oct 13 21:32:33 UTC 2022\n"
            "GitTreeState:  clean\n");
}

}  // namespace
}  // namespace tarvex::cmd::version
