#include "cmd/backup/progress_line.h"

#include <unistd.h>

#include <iostream>

#include "log/logger.h"
#include "util/duration.h"

namespace tarvex::cmd::backup {

bool isTerminal(const std::ostream& stream) { return &stream == &std::cerr && isatty(STDERR_FILENO) == 1; }

bool showsProgressLine(bool wait, const std::ostream& err,
                       const std::function<bool(const std::ostream&)>& errIsTerminal) {
  return wait && !log::Enabled(log::Level::Debug) && errIsTerminal(err);
}

progressLine::progressLine(std::ostream& err, std::string what, std::string verb, util::Clock& clock)
    : err_(err), what_(std::move(what)), verb_(std::move(verb)), clock_(clock), start_(clock.Now()) {}

tarvex::backup::ProgressFunc progressLine::Func() {
  return [this](const tarvex::backup::Progress& p) { Update(p); };
}

void progressLine::Update(const tarvex::backup::Progress& p) {
  // Whatever follows the final state (the error entry of a failed wait, the
  // command's own error line) must start on a line of its own.
  if (p.Finished) return Clear();
  std::string line = what_ + ": " + (p.Phase.empty() ? "waiting for Velero" : p.Phase);
  if (p.ItemsTotal)
    line += ", " + std::to_string(p.ItemsDone.value_or(0)) + "/" + std::to_string(*p.ItemsTotal) + " items " +
            verb_;
  auto waited = std::chrono::floor<std::chrono::seconds>(clock_.Now() - start_);
  line += ", " + util::FormatDuration(waited);
  // Back to the start of the line, then erase what an older, longer one left.
  err_ << '\r' << line << "\x1b[K" << std::flush;
  shown_ = true;
}

void progressLine::Clear() {
  if (!shown_) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace tarvex::cmd::backup
