#pragma once

// Running the system's diff as a child process: its output copied to the
// command's streams, and an interrupt (Ctrl-C, SIGTERM) passed on to it and
// remembered, so that the command can remove its files before it ends.

#include <iosfwd>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::cmd::manifest {

// While one is alive, SIGINT and SIGTERM do not end the process: they are
// passed on to the running child, if any, and remembered. The previous
// handling comes back when it goes.
class interruptForwarding {
 public:
  interruptForwarding();
  ~interruptForwarding();
  interruptForwarding(const interruptForwarding&) = delete;
  interruptForwarding& operator=(const interruptForwarding&) = delete;

  // The signal received meanwhile, or 0.
  static int Received();
};

// Starts program, found through PATH, with args and no input, and copies
// its standard output and error to out and err until it ends. The result is
// its exit status, or 128 + the signal that ended it. Failure to start reads
// as Go's os/exec says it: `exec: "diff": executable file not found in $PATH`.
util::Result<int> runProcess(const std::string& program, const std::vector<std::string>& args,
                             std::ostream& out, std::ostream& err);

}  // namespace tarvex::cmd::manifest
