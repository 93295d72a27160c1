#pragma once

// The one duration syntax of the program, Go's: an optional sign, then one or
// more decimal numbers, each with an optional fraction and a unit ("ns", "us"
// or "µs", "ms", "s", "m", "h"): "720h", "1h30m", "-1.5s". A lone "0" is zero;
// any other number without a unit, and any other unit (days included), is
// an error. The formatted text is what the Kubernetes API server expects of a
// duration field ("8760h0m0s").

#include <chrono>
#include <string>

#include "util/error.h"

namespace tarvex::util {

// "time: invalid duration \"x\"", "time: missing unit in duration \"7\"",
// "time: unknown unit \"d\" in duration \"30d\"" on failure.
Result<std::chrono::nanoseconds> ParseDuration(const std::string& text);
// "1h2m3s", "0s", "250ms", "1.5µs".
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace tarvex::util
