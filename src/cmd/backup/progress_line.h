#pragma once

// While a backup or restore is awaited on a terminal: one line on the error
// stream that rewrites itself with the phase, the items done of the total
// (where Velero reports them) and the time waited, and is erased at the end.
// Nothing is written unless the stream is a terminal.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "backup/interface.h"
#include "util/clock.h"

namespace tarvex::cmd::backup {

// True when the stream is the process's standard error and that is a terminal.
bool isTerminal(const std::ostream& stream);

// Whether a command that waits draws the line on err: only where errIsTerminal
// says err is a terminal, and not at debug level, where the debug entries (one
// a second while waiting) share the stream and would each begin with the
// line's text; the entries are the display then.
bool showsProgressLine(bool wait, const std::ostream& err,
                       const std::function<bool(const std::ostream&)>& errIsTerminal);

class progressLine {
 public:
  // what: "backup nightly"; verb: "backed up" or "restored"; the time waited
  // is read from clock.
  progressLine(std::ostream& err, std::string what, std::string verb, util::Clock& clock);

  // A backup client progress function that updates this line.
  tarvex::backup::ProgressFunc Func();
  void Update(const tarvex::backup::Progress& p);
  // Erases the line, when one was written.
  void Clear();

 private:
  std::ostream& err_;
  std::string what_;
  std::string verb_;
  util::Clock& clock_;
  util::Clock::TimePoint start_;
  bool shown_ = false;
};

}  // namespace tarvex::cmd::backup
