#pragma once

// While diff's temporary files exist, an interrupt (Ctrl-C, SIGTERM, a
// hang-up, a broken output pipe) must not end the process before they are
// removed. This holds the signal and remembers it; while diff runs, the
// process runner takes Ctrl-C, SIGTERM and a hang-up over, passes them on to
// diff and reports them, then gives the handling back.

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
