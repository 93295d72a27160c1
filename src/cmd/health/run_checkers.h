#pragma once

#include <memory>
#include <vector>

#include "health/checker.h"
#include "health/report.h"

namespace tarvex::cmd::health {

// Runs each checker once and joins their findings in list order, whatever
// order they finish in. The checkers that may run beside others start
// together, each on a thread of its own, so that their requests overlap;
// the others then run one after another on the calling thread. firstAlone:
// the first checker runs on its own before any other starts, so that what
// its first request meets (a credential plugin run once, whose install hint
// only the first failure carries) is met first by the first lines printed.
tarvex::health::Report RunCheckers(const std::vector<std::unique_ptr<tarvex::health::Checker>>& checkers,
                                   bool firstAlone = false);

}  // namespace tarvex::cmd::health
