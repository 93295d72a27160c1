#pragma once

// While diff's temporary files exist, an interrupt (Ctrl-C, SIGTERM) must not
// end the process before they are removed. Outside the child's run this holds
// the signal and remembers it; during the run the process runner passes it on
// to diff (and reports it) instead, then gives the handling back.

namespace tarvex::cmd::manifest {

class interruptHold {
 public:
  interruptHold();
  // The previous handling comes back.
  ~interruptHold();
  interruptHold(const interruptHold&) = delete;
  interruptHold& operator=(const interruptHold&) = delete;

  // The signal held meanwhile, or 0.
  static int Received();
};

}  // namespace tarvex::cmd::manifest
