#include "encoding/float_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

namespace tarvex::encoding {
namespace {

// The significant digits of a number's text, without sign, point, exponent
// or the zeros around them.
std::string SignificantDigits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

TEST(FormatFloatGoTest, WritesWhatGoWrites) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {100, "100"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {1e-6, "0.000001"},
      {1.25e-10, "1.25e-10"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      // Beyond 2^53 Go pads the shortest digits with zeros, where the exact
      // value would have other digits.
      {9223372036854775807.0, "9223372036854776000"},
      {1152921504606846976.0, "1152921504606847000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloatGo(c.v), c.want) << c.want;
  EXPECT_EQ(FormatFloatGo(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(FormatFloatGo(std::nan("")), "");
}

TEST(FormatFloatGoTest, AgreesWithTheStandardShortestConversionsOnRandomDoubles) {
  std::mt19937_64 rng(20270102);
  std::uniform_real_distribution<double> near_one(-1e6, 1e6);
  for (int i = 0; i < 200000; ++i) {
    double v = 0;
    if (i % 2 == 0) {
      const uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) continue;
    } else {
      v = near_one(rng);
    }
    const std::string got = FormatFloatGo(v);
    // It reads back as the same double, with the standard library's shortest
    // digits, laid out as Go lays out a number of that size.
    ASSERT_EQ(std::strtod(got.c_str(), nullptr), v) << got;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    ASSERT_EQ(SignificantDigits(got), SignificantDigits(std::string_view(buf, res.ptr - buf))) << got;
    const double abs = std::fabs(v);
    ASSERT_EQ(got.find('e') != std::string::npos, abs < 1e-6 || abs >= 1e21) << got;
  }
}

}  // namespace
}  // namespace tarvex::encoding
