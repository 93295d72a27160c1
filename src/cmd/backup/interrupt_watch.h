#pragma once

// While a create command waits for Velero: Ctrl-C (SIGINT) and SIGTERM end
// the wait instead of the process, so the command can erase its progress
// line and say that the backup or restore goes on in the cluster. The
// handling that was there before comes back at the end; a signal ignored
// on entry (nohup, a background job) stays ignored.

#include <atomic>
#include <memory>
#include <thread>

#include "backup/interface.h"

namespace tarvex::cmd::backup {

class interruptWatch {
 public:
  // Fires interrupt on the first signal, from a thread of its own (a signal
  // handler may not take locks).
  explicit interruptWatch(std::shared_ptr<tarvex::backup::WaitInterrupt> interrupt);
  ~interruptWatch();
  interruptWatch(const interruptWatch&) = delete;
  interruptWatch& operator=(const interruptWatch&) = delete;

  // The signal received, 0 for none.
  int Received() const { return received_.load(); }

 private:
  std::shared_ptr<tarvex::backup::WaitInterrupt> interrupt_;
  int pipe_[2] = {-1, -1};
  std::atomic<int> received_{0};
  std::thread thread_;
};

}  // namespace tarvex::cmd::backup
