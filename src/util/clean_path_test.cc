#include "util/clean_path.h"

#include <gtest/gtest.h>

namespace tarvex::util {
namespace {

TEST(CleanJoin, JoinsAndCleansAsGoDoes) {
  struct Case {
    std::initializer_list<std::string> parts;
    std::string want;
  } cases[] = {
      {{"out", "dex", "ha-sso"}, "out/dex/ha-sso"},
      {{"./out/", "dex"}, "out/dex"},
      {{"/tmp//x/", "config"}, "/tmp/x/config"},
      {{"a/b/..", "c"}, "a/c"},
      {{"", "x", ""}, "x"},
      {{"/", "x"}, "/x"},
      {{"..", "x"}, "../x"},
      {{"a", ".."}, "."},
      {{"", ""}, "."},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& p : c.parts) label += "[" + p + "]";
    EXPECT_EQ(CleanJoin(c.parts), c.want) << label;
  }
}

}  // namespace
}  // namespace tarvex::util
