#pragma once

// A clock that stands still until a test moves it. Threads that sleep or wait
// on it wake when Advance carries it past their deadline (or, for a
// condition wait, when they are notified as usual).

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "util/clock.h"

namespace tarvex::testing {

class FakeClock : public util::Clock {
 public:
  // Starts at a fixed, arbitrary point of both clocks.
  FakeClock();

  TimePoint Now() const override;
  WallTime WallNow() const override;
  void Sleep(Duration d) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& done) override;

  // Moves both clocks forward and wakes every waiter whose deadline has come.
  // Must not be called with a mutex held that a waiter uses.
  void Advance(Duration d);
  // Moves the clock to the earliest deadline of the threads waiting on it
  // (not back, when that has passed already); false when none waits.
  bool AdvanceToFirstDeadline();
  // Sets the calendar clock alone (the monotonic one never goes back).
  void SetWallNow(WallTime t);

  // How many threads are sleeping or waiting on the clock right now.
  size_t Waiters() const;
  // Blocks, for at most `limit` of real time, until at least n threads wait
  // on the clock; false when they did not come.
  bool AwaitWaiters(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

 private:
  struct Waiter;

  std::atomic<TimePoint::rep> now_;
  std::atomic<WallTime::rep> wall_;
  mutable std::mutex mu_;
  mutable std::condition_variable waiters_changed_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

// While alive, moves the clock to the deadline of whichever thread waits on
// it, as if what it waits for never came: every timed wait ends at its
// deadline, in real microseconds. For tests whose outcome is a timeout or a
// sleep's length.
class TimePassing {
 public:
  explicit TimePassing(FakeClock& clock);
  ~TimePassing();
  TimePassing(const TimePassing&) = delete;
  TimePassing& operator=(const TimePassing&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// While alive, moves the clock on by `step` once, as soon as a first thread
// waits on it: the one wait of a run then sees its time go by at once.
class PassOnFirstWait {
 public:
  PassOnFirstWait(FakeClock& clock, util::Clock::Duration step);
  ~PassOnFirstWait();
  PassOnFirstWait(const PassOnFirstWait&) = delete;
  PassOnFirstWait& operator=(const PassOnFirstWait&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tarvex::testing
