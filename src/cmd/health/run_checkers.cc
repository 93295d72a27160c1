/*
 * Runs the checkers in up to three phases: the first alone if asked, then the concurrent ones on
 * threads, then the rest here. Each writes only its own slot in reports, which is what keeps list
 * order without a lock.
 */
#include "cmd/health/run_checkers.h"

#include <system_error>
#include <thread>

namespace tarvex::cmd::health {

tarvex::health::Report RunCheckers(const std::vector<std::unique_ptr<tarvex::health::Checker>>& checkers,
                                   bool firstAlone) {
  std::vector<tarvex::health::Report> reports(checkers.size());
  std::vector<bool> started(checkers.size(), false);
  std::vector<std::thread> running;
  running.reserve(checkers.size());
  size_t first = 0;
  if (firstAlone && !checkers.empty()) {
    reports[0] = checkers[0]->Check();
    started[0] = true;
    first = 1;
  }
  for (size_t i = first; i < checkers.size(); ++i) {
    if (!checkers[i]->RunsBesideOthers()) continue;
    tarvex::health::Checker* checker = checkers[i].get();
    // Stays valid because reports is never resized after its creation.
    tarvex::health::Report* report = &reports[i];
    try {
      running.emplace_back([checker, report] { *report = checker->Check(); });
      started[i] = true;
    } catch (const std::system_error&) {
      // No thread to be had: this one runs below, on its own.
    }
  }
  // All threads must end before the rest run alone and before the slots are read.
  for (std::thread& t : running) t.join();
  for (size_t i = 0; i < checkers.size(); ++i) {
    if (!started[i]) reports[i] = checkers[i]->Check();
  }
  tarvex::health::Report all;
  for (const auto& r : reports) all.Append(r);
  return all;
}

}  // namespace tarvex::cmd::health
