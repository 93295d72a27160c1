#pragma once

#include <vector>

#include "util/error.h"

namespace tarvex::util {

// The problems a validation found, in the order found; empty means valid.
using ErrorList = std::vector<Error>;

// Turns a non-empty list into one error: a single distinct text alone, or the
// distinct texts in first-seen order joined by ", " inside "[" and "]".
// An empty list gives success.
Status Aggregate(const ErrorList& errors);

}  // namespace tarvex::util
