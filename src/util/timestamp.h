#pragma once

// Points in time as the Kubernetes API writes them (RFC 3339) and as Go
// prints them for people ("2006-01-02 15:04:05.999999999 -0700 MST").

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::util {

using TimePoint = std::chrono::system_clock::time_point;

// A point in calendar time over every year an RFC 3339 text can name (0000
// to 9999), to the nanosecond. The system clock's time point counts
// nanoseconds in 64 bits and so ends in 1677 and 2262: a backup that
// expires in 2300 would read as one that expired in 1715.
struct Time {
  int64_t Seconds = 0;  // since 1970-01-01T00:00:00Z
  int32_t Nanos = 0;    // 0 to 999999999, onward from Seconds

  Time() = default;
  Time(int64_t seconds, int32_t nanos) : Seconds(seconds), Nanos(nanos) {}
  // Every reading of the system clock is a Time.
  Time(TimePoint t);  // NOLINT(google-explicit-constructor)

  friend auto operator<=>(const Time&, const Time&) = default;
};

// "2026-12-31T09:15:00Z", "2026-12-31T10:15:00.5+01:00".
Result<Time> ParseRFC3339(std::string_view text);
// In UTC with whole seconds, as metadata timestamps travel: "2026-12-31T09:15:00Z".
std::string FormatRFC3339(Time t);
// In the local time zone: date, time (a fraction of the second only when it
// is not zero, without trailing zeros), offset and zone abbreviation.
std::string FormatLocal(Time t);

}  // namespace tarvex::util
