#include "util/duration.h"

#include <gtest/gtest.h>

namespace tarvex::util {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(ParseDurationTest, AcceptsGoSyntax) {
  struct Case {
    const char* text;
    nanoseconds want;
  } cases[] = {
      {"0", nanoseconds(0)},
      {"-0", nanoseconds(0)},
      {"720h", hours(720)},
      {"1h30m", minutes(90)},
      {"+90s", seconds(90)},
      {"-1.5s", milliseconds(-1500)},
      {"1.s", seconds(1)},
      {".5m", seconds(30)},
      {"250ms", milliseconds(250)},
      {"3us", nanoseconds(3000)},
      {"3\xC2\xB5s", nanoseconds(3000)},
      {"7ns", nanoseconds(7)},
      {"1h0m0.000000001s", hours(1) + nanoseconds(1)},
      {"2562047h47m16.854775807s", nanoseconds(INT64_MAX)},
  };
  for (const Case& c : cases) {
    auto got = ParseDuration(c.text);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseDurationTest, RefusesWhatGoRefuses) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", "time: invalid duration \"\""},
      {"30d", "time: unknown unit \"d\" in duration \"30d\""},
      {"7", "time: missing unit in duration \"7\""},
      {"1h7", "time: missing unit in duration \"1h7\""},
      {".s", "time: invalid duration \".s\""},
      {"1.2.3s", "time: missing unit in duration \"1.2.3s\""},
      {"h", "time: invalid duration \"h\""},
      {"1h 30m", "time: unknown unit \"h \" in duration \"1h 30m\""},
      {"9999999999999999999999h", "time: invalid duration \"9999999999999999999999h\""},
      {"2562048h", "time: invalid duration \"2562048h\""},
  };
  for (const Case& c : cases) {
    auto got = ParseDuration(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

TEST(FormatDurationTest, WritesTheKubernetesTextForm) {
  struct Case {
    nanoseconds d;
    const char* want;
  } cases[] = {
      {hours(8760), "8760h0m0s"},   {hours(2), "2h0m0s"},
      {minutes(90), "1h30m0s"},     {seconds(0), "0s"},
      {seconds(61), "1m1s"},        {milliseconds(1500), "1.5s"},
      {milliseconds(250), "250ms"}, {nanoseconds(1500), "1.5\xC2\xB5s"},
      {seconds(-90), "-1m30s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.d), c.want);
}

TEST(FormatDurationTest, ParsesBackToTheSameDuration) {
  for (nanoseconds d : {nanoseconds(hours(8760)), nanoseconds(1), nanoseconds(-123456789012),
                        nanoseconds(INT64_MIN), nanoseconds(INT64_MAX)}) {
    auto back = ParseDuration(FormatDuration(d));
    ASSERT_TRUE(back.ok()) << FormatDuration(d);
    EXPECT_EQ(*back, d) << FormatDuration(d);
  }
}

}  // namespace
}  // namespace tarvex::util
