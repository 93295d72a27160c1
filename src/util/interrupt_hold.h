#pragma once

// While something the command made must be taken away again before it ends
// (a request object left in the cluster), an interrupt (Ctrl-C, SIGTERM, a
// hang-up, a reader of the output that went away) must not end the process
// at once. This holds those signals and remembers the first; the work looks
// at Received() where it can stop, cleans up, and returns Interrupted(), so
// that the command ends as the signal would have ended it. A second signal
// while one is held ends the process at once, as a user pressing Ctrl-C
// twice expects.

#include "util/error.h"

namespace tarvex::util {

class InterruptHold {
 public:
  InterruptHold();
  // The previous handling comes back.
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;

  // The signal held meanwhile, or 0.
  static int Received();
};

// The error of work given up because of signal sig ("interrupted by
// signal 2"), and the signal of such an error anywhere in a chain (0 for
// none).
Error Interrupted(int sig);
int InterruptSignal(const Error& err);

}  // namespace tarvex::util
