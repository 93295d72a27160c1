#pragma once

// While a backup or restore is awaited: on a terminal, one line on the error
// stream that rewrites itself with the phase, the items done of the total
// (where Velero reports them) and the time waited, and is erased at the end;
// elsewhere (CI logs) one line each time the phase changes. A failure the
// wait retries gets a line of its own. Text from Velero is escaped.

#include <chrono>
#include <functional>
#include <optional>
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

// Whether a command that waits writes one line per phase on err: where err
// is no terminal, and not at debug level (whose entries tell the same).
bool showsPhaseLines(bool wait, const std::ostream& err,
                     const std::function<bool(const std::ostream&)>& errIsTerminal);

// How a state reads: "backup b: InProgress, 4/8 items backed up, 1m15s",
// the time counted from the making of this record.
struct waitText {
  waitText(std::string what, std::string verb, util::Clock& clock);
  std::string State(const tarvex::backup::Progress& p) const;
  // The line (with its line feed) for a failure the wait retries.
  std::string Retrying(const std::string& reason) const;

  std::string what;  // "backup nightly"
  std::string verb;  // "backed up", "restored"
  util::Clock& clock;
  util::Clock::TimePoint start;
};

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
  waitText text_;
  bool shown_ = false;
};

// One line per phase: "backup b: InProgress, 4/8 items backed up, 3s".
class phaseLines {
 public:
  phaseLines(std::ostream& err, std::string what, std::string verb, util::Clock& clock);
  tarvex::backup::ProgressFunc Func();
  void Update(const tarvex::backup::Progress& p);

 private:
  std::ostream& err_;
  waitText text_;
  std::optional<std::string> phase_;  // the last one written
};

// What a waiting create command shows: the progress line, the phase lines
// or nothing, as the two tests above decide.
class waitDisplay {
 public:
  waitDisplay(bool wait, std::ostream& err, const std::function<bool(const std::ostream&)>& errIsTerminal,
              const std::string& what, const std::string& verb, util::Clock& clock);
  // Empty when nothing is shown.
  tarvex::backup::ProgressFunc Func();
  // Erases the progress line, when one is drawn.
  void Clear();

 private:
  std::optional<progressLine> line_;
  std::optional<phaseLines> lines_;
};

}  // namespace tarvex::cmd::backup
