#pragma once

// The process's sense of time, behind one seam: every timed wait and every
// "now" goes through a Clock, so tests can run a twenty-second wait in
// microseconds with a clock they move by hand.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvex::util {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  // Monotonic time, for deadlines and intervals.
  virtual TimePoint Now() const = 0;
  // Calendar time, for expiry stamps that come from outside.
  virtual WallTime WallNow() const = 0;
  // Blocks the calling thread for d.
  virtual void Sleep(Duration d) = 0;
  // Waits on cv with lock held (as std::condition_variable::wait_until) until
  // done() holds or the deadline has passed; returns done(). done is always
  // evaluated with lock held. The caller must not hold other mutexes that a
  // thread waiting on this clock needs.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                         const std::function<bool()>& done) = 0;

  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout,
               const std::function<bool()>& done) {
    return WaitUntil(lock, cv, Now() + timeout, done);
  }
};

// The real clock (std::chrono's steady and system clocks), shared by the
// whole process; what every component uses unless it is handed another.
Clock& SystemClock();

}  // namespace tarvex::util
