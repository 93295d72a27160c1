#include "util/whole_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvex::util {
namespace {

TEST(WholePartTest, AgreesWithTrunc) {
  const double kInf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, 0.5, -0.5, 1.0, -1.999, 3.75, 1e15 + 0.5, 4503599627370495.5, -4503599627370495.5,
                   4503599627370496.0, 9007199254740993.0, 9.3e18, -9.3e18, 1e300, -1e300,
                   std::numeric_limits<double>::denorm_min(), kInf, -kInf}) {
    EXPECT_EQ(WholePart(x), std::trunc(x)) << x;
  }
  EXPECT_TRUE(std::isnan(WholePart(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace tarvex::util
