#pragma once

// Points in time as the Kubernetes API writes them (RFC 3339) and as Go
// prints them for people ("2006-01-02 15:04:05.999999999 -0700 MST").

#include <chrono>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::util {

using TimePoint = std::chrono::system_clock::time_point;

// "2026-12-31T09:15:00Z", "2026-12-31T10:15:00.5+01:00".
Result<TimePoint> ParseRFC3339(std::string_view text);
// In UTC with whole seconds, as metadata timestamps travel: "2026-12-31T09:15:00Z".
std::string FormatRFC3339(TimePoint t);
// In the local time zone: date, time (a fraction of the second only when it
// is not zero, without trailing zeros), offset and zone abbreviation.
std::string FormatLocal(TimePoint t);

}  // namespace tarvex::util
