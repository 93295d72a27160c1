#pragma once

// While health test waits on a terminal: one line on the error stream that
// names what the running test waits for and the time waited, redrawn every
// second and erased at the end, as the snapshot waits do. Nothing is written
// unless the stream is a terminal.

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "util/clock.h"

namespace tarvex::cmd::health {

// True when the stream is the process's standard error and that is a terminal.
bool stderrIsTerminal(const std::ostream& stream);

class waitingLine {
 public:
  // The time waited is read from clock, which also paces the redrawing.
  waitingLine(std::ostream& err, util::Clock& clock);
  ~waitingLine();
  waitingLine(const waitingLine&) = delete;
  waitingLine& operator=(const waitingLine&) = delete;

  // Shows "waiting for <what>, 0s" until Stop, counting the seconds.
  void Start(const std::string& what);
  // Erases the line; what follows begins a line of its own.
  void Stop();

 private:
  void draw();

  std::ostream& err_;
  util::Clock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::string what_;
  util::Clock::TimePoint start_;
  std::thread ticker_;
};

}  // namespace tarvex::cmd::health
