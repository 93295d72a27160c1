#include "util/timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace tarvex::util {
namespace {

using std::chrono::seconds;

// Sets TZ for one test and puts the old value back.
class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~LocalZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TimePoint At(int64_t secs, int64_t nanos = 0) {
  return TimePoint(
      std::chrono::duration_cast<TimePoint::duration>(seconds(secs) + std::chrono::nanoseconds(nanos)));
}

TEST(ParseRFC3339Test, ReadsWhatTheAPIServerWrites) {
  struct Case {
    const char* text;
    TimePoint want;
  } cases[] = {
      {"2026-12-31T09:15:00Z", At(1798708500)},
      {"2026-12-31T10:15:00+01:00", At(1798708500)},
      {"2026-12-31T09:15:00.250Z", At(1798708500, 250000000)},
      {"1970-01-01T00:00:00Z", At(0)},
  };
  for (const Case& c : cases) {
    auto got = ParseRFC3339(c.text);
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
  for (const char* bad :
       {"", "2026-12-31", "2026-12-31T09:15:00", "2026-13-01T00:00:00Z", "2026-12-31T09:15:00Zx"}) {
    EXPECT_FALSE(ParseRFC3339(bad).ok()) << bad;
  }
}

// The date arithmetic must agree with the C library's timegm across the
// years a time point holds, leap days and month ends included.
TEST(ParseRFC3339Test, CountsDaysAsTimegmDoes) {
  for (const char* text :
       {"1700-02-28T00:00:00Z", "1700-03-01T00:00:00Z", "1899-12-31T23:59:59Z", "1969-12-31T23:59:59Z",
        "1972-02-29T00:00:00Z", "2000-02-29T06:30:00Z", "2000-03-01T00:00:00Z", "2024-12-31T23:59:60Z",
        "2025-02-31T00:00:00Z", "2100-02-28T00:00:00Z", "2100-03-01T00:00:00Z", "2262-01-01T00:00:00Z"}) {
    std::tm tm{};
    ASSERT_NE(strptime(text, "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << text;
    auto got = ParseRFC3339(text);
    ASSERT_TRUE(got.ok()) << text;
    EXPECT_EQ(got->Seconds, timegm(&tm)) << text;
  }
}

// Every year a text can name reads and prints as written: in nanoseconds
// since 1970 the years after 2262 and before 1678 do not fit 64 bits (2300
// printed as 1715, 9999 as 1816), in seconds they all do.
TEST(ParseRFC3339Test, EveryYearFromOneToNineThousandNineHundredNinetyNine) {
  LocalZone zone("UTC0");
  struct Case {
    const char* text;
    int64_t seconds;
    const char* local;
  } cases[] = {
      {"0001-01-01T00:00:00Z", -62135596800, "0001-01-01 00:00:00 +0000 UTC"},
      {"1677-09-21T00:12:43Z", -9223372037, "1677-09-21 00:12:43 +0000 UTC"},
      {"2262-04-11T23:47:17.5Z", 9223372037, "2262-04-11 23:47:17.5 +0000 UTC"},
      {"2300-01-01T00:00:00Z", 10413792000, "2300-01-01 00:00:00 +0000 UTC"},
      {"9999-12-31T23:59:59.999999999Z", 253402300799, "9999-12-31 23:59:59.999999999 +0000 UTC"},
  };
  for (const Case& c : cases) {
    auto got = ParseRFC3339(c.text);
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(got->Seconds, c.seconds) << c.text;
    EXPECT_EQ(FormatLocal(*got), c.local) << c.text;
    EXPECT_EQ(FormatRFC3339(*got), std::string(c.text).substr(0, 19) + "Z") << c.text;
  }
  EXPECT_LT(*ParseRFC3339("2262-04-11T23:47:17Z"), *ParseRFC3339("2300-01-01T00:00:00Z"));
  EXPECT_LT(*ParseRFC3339("0001-01-01T00:00:00Z"), Time(std::chrono::system_clock::now()));
}

TEST(FormatRFC3339Test, WholeSecondsInUTC) {
  EXPECT_EQ(FormatRFC3339(At(1798708500, 999000000)), "2026-12-31T09:15:00Z");
}

TEST(FormatLocalTest, PrintsTheLocalZoneAsGoDoes) {
  struct Case {
    const char* tz;
    TimePoint t;
    const char* want;
  } cases[] = {
      {"UTC0", At(1798708500), "2026-12-31 09:15:00 +0000 UTC"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", At(1798708500), "2026-12-31 10:15:00 +0100 CET"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", At(1782897300), "2026-07-01 11:15:00 +0200 CEST"},
      {"UTC0", At(1798708500, 250000000), "2026-12-31 09:15:00.25 +0000 UTC"},
      {"UTC0", At(1798708500, 1), "2026-12-31 09:15:00.000000001 +0000 UTC"},
      {"IST-5:30", At(1798708500), "2026-12-31 14:45:00 +0530 IST"},
      {"NST3:30", At(1798708500, 120000000), "2026-12-31 05:45:00.12 -0330 NST"},
      {"UTC0", At(0), "1970-01-01 00:00:00 +0000 UTC"},
  };
  for (const Case& c : cases) {
    LocalZone zone(c.tz);
    EXPECT_EQ(FormatLocal(c.t), c.want) << c.tz;
  }
}

}  // namespace
}  // namespace tarvex::util
