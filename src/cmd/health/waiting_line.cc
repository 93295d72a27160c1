/*
 * Shows a single, redrawn "waiting for" line with the elapsed time. Start draws it and launches a
 * thread that redraws it each second; Stop ends that thread and erases the line.
 */
#include "cmd/health/waiting_line.h"

#include <unistd.h>

#include <iostream>

#include "util/duration.h"

namespace tarvex::cmd::health {

bool stderrIsTerminal(const std::ostream& stream) {
  // Only std::cerr itself can count as a terminal; other streams answer false.
  return &stream == &std::cerr && isatty(STDERR_FILENO) == 1;
}

waitingLine::waitingLine(std::ostream& err, util::Clock& clock) : err_(err), clock_(clock) {}

waitingLine::~waitingLine() { Stop(); }

void waitingLine::draw() {
  auto waited = std::chrono::floor<std::chrono::seconds>(clock_.Now() - start_);
  // Back to the start of the line, then erase what an older, longer one left.
  err_ << "\rwaiting for " << what_ << ", " << util::FormatDuration(waited) << "\x1b[K" << std::flush;
}

void waitingLine::Start(const std::string& what) {
  Stop();
  std::unique_lock<std::mutex> lock(mu_);
  stop_ = false;
  what_ = what;
  start_ = clock_.Now();
  draw();
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mu_);
    auto next = start_ + std::chrono::seconds(1);
    while (!clock_.WaitUntil(lock, cv_, next, [this] { return stop_; })) {
      draw();
      // Stepping from the last due time, not from now, keeps the ticks from drifting.
      next += std::chrono::seconds(1);
    }
  });
}

void waitingLine::Stop() {
  if (!ticker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  // Joined with mu_ released, since the ticker needs it to wake; afterwards no redraw can follow
  // the erase.
  ticker_.join();
  err_ << "\r\x1b[K" << std::flush;
}

}  // namespace tarvex::cmd::health
