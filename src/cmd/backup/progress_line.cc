#include "cmd/backup/progress_line.h"

#include <unistd.h>

#include <iostream>

#include "cmd/backup/list_output.h"
#include "log/logger.h"
#include "util/duration.h"

namespace tarvex::cmd::backup {

bool isTerminal(const std::ostream& stream) { return &stream == &std::cerr && isatty(STDERR_FILENO) == 1; }

bool showsProgressLine(bool wait, const std::ostream& err,
                       const std::function<bool(const std::ostream&)>& errIsTerminal) {
  return wait && !log::Enabled(log::Level::Debug) && errIsTerminal(err);
}

bool showsPhaseLines(bool wait, const std::ostream& err,
                     const std::function<bool(const std::ostream&)>& errIsTerminal) {
  return wait && !log::Enabled(log::Level::Debug) && !errIsTerminal(err);
}

waitText::waitText(std::string w, std::string v, util::Clock& c)
    : what(std::move(w)), verb(std::move(v)), clock(c), start(c.Now()) {}

std::string waitText::State(const tarvex::backup::Progress& p) const {
  std::string line = what + ": " + (p.Phase.empty() ? "waiting for Velero" : tableCell(p.Phase));
  if (p.ItemsTotal)
    line += ", " + std::to_string(p.ItemsDone.value_or(0)) + "/" + std::to_string(*p.ItemsTotal) + " items " +
            verb;
  line += ", " + util::FormatDuration(std::chrono::floor<std::chrono::seconds>(clock.Now() - start));
  return line;
}

std::string waitText::Retrying(const std::string& reason) const {
  return what + ": the wait is retrying: " + tableCell(reason) + "\n";
}

progressLine::progressLine(std::ostream& err, std::string what, std::string verb, util::Clock& clock)
    : err_(err), text_(std::move(what), std::move(verb), clock) {}

tarvex::backup::ProgressFunc progressLine::Func() {
  return [this](const tarvex::backup::Progress& p) { Update(p); };
}

void progressLine::Update(const tarvex::backup::Progress& p) {
  // Whatever follows the final state (the error entry of a failed wait, the
  // command's own error line) must start on a line of its own.
  if (p.Finished) return Clear();
  if (!p.Retrying.empty()) {
    Clear();
    err_ << text_.Retrying(p.Retrying) << std::flush;
    return;
  }
  // Back to the start of the line, then erase what an older, longer one left.
  err_ << '\r' << text_.State(p) << "\x1b[K" << std::flush;
  shown_ = true;
}

void progressLine::Clear() {
  if (!shown_) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

phaseLines::phaseLines(std::ostream& err, std::string what, std::string verb, util::Clock& clock)
    : err_(err), text_(std::move(what), std::move(verb), clock) {}

tarvex::backup::ProgressFunc phaseLines::Func() {
  return [this](const tarvex::backup::Progress& p) { Update(p); };
}

void phaseLines::Update(const tarvex::backup::Progress& p) {
  if (!p.Retrying.empty()) {
    err_ << text_.Retrying(p.Retrying) << std::flush;
    return;
  }
  // Ticks repeat the state, and items move within a phase: only a new
  // phase makes a line.
  if (phase_ && *phase_ == p.Phase) return;
  phase_ = p.Phase;
  err_ << text_.State(p) << "\n" << std::flush;
}

waitDisplay::waitDisplay(bool wait, std::ostream& err,
                         const std::function<bool(const std::ostream&)>& errIsTerminal,
                         const std::string& what, const std::string& verb, util::Clock& clock) {
  if (showsProgressLine(wait, err, errIsTerminal))
    line_.emplace(err, what, verb, clock);
  else if (showsPhaseLines(wait, err, errIsTerminal))
    lines_.emplace(err, what, verb, clock);
}

tarvex::backup::ProgressFunc waitDisplay::Func() {
  if (line_) return line_->Func();
  if (lines_) return lines_->Func();
  return nullptr;
}

void waitDisplay::Clear() {
  if (line_) line_->Clear();
}

}  // namespace tarvex::cmd::backup
