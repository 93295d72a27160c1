#pragma once

#include <memory>
#include <vector>

#include "health/checker.h"
#include "health/report.h"

namespace tarvex::cmd::health {

// Runs each checker once and joins their findings in list order, whatever
// order they finish in. The checkers that may run beside others start
// together, each on a thread of its own, so that their requests overlap;
// the others then run one after another on the calling thread.
tarvex::health::Report RunCheckers(const std::vector<std::unique_ptr<tarvex::health::Checker>>& checkers);

}  // namespace tarvex::cmd::health
