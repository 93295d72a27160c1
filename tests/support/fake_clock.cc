#include "support/fake_clock.h"

#include <algorithm>

namespace tarvex::testing {

// One thread's wait. `mu` guards `active`: Advance notifies only while the
// waiter is still inside WaitUntil, so the caller's mutex and condition
// variable are alive when touched. A waiter never holds its own lock while
// taking `mu` or the clock's mutex, which keeps the lock order acyclic.
struct FakeClock::Waiter {
  std::mutex mu;
  bool active = true;
  std::mutex* lock_mutex;
  std::condition_variable* cv;
  TimePoint deadline;
};

FakeClock::FakeClock()
    : now_(TimePoint(std::chrono::hours(1)).time_since_epoch().count()),
      wall_(WallTime(std::chrono::seconds(1767225600)).time_since_epoch().count()) {}  // 2026-01-01

util::Clock::TimePoint FakeClock::Now() const { return TimePoint(Duration(now_.load())); }

util::Clock::WallTime FakeClock::WallNow() const { return WallTime(WallTime::duration(wall_.load())); }

void FakeClock::Sleep(Duration d) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  WaitUntil(lock, cv, Now() + d, [] { return false; });
}

bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                          const std::function<bool()>& done) {
  if (done()) return true;
  if (Now() >= deadline) return false;
  auto w = std::make_shared<Waiter>();
  w->lock_mutex = lock.mutex();
  w->cv = &cv;
  w->deadline = deadline;
  lock.unlock();
  {
    std::lock_guard<std::mutex> g(mu_);
    waiters_.push_back(w);
  }
  waiters_changed_.notify_all();
  lock.lock();
  // Advance takes the caller's lock before notifying, so a move of the clock
  // between this check and the wait cannot be missed.
  while (!done() && Now() < deadline) cv.wait(lock);
  lock.unlock();
  {
    std::lock_guard<std::mutex> g(w->mu);
    w->active = false;
  }
  {
    std::lock_guard<std::mutex> g(mu_);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), w));
  }
  waiters_changed_.notify_all();
  lock.lock();
  return done();
}

void FakeClock::Advance(Duration d) {
  std::vector<std::shared_ptr<Waiter>> due;
  {
    std::lock_guard<std::mutex> g(mu_);
    now_ += d.count();
    wall_ += std::chrono::duration_cast<WallTime::duration>(d).count();
    TimePoint now = Now();
    for (const auto& w : waiters_) {
      if (w->deadline <= now) due.push_back(w);
    }
  }
  for (const auto& w : due) {
    std::lock_guard<std::mutex> g(w->mu);
    if (!w->active) continue;
    std::lock_guard<std::mutex> l(*w->lock_mutex);
    w->cv->notify_all();
  }
}

bool FakeClock::AdvanceToFirstDeadline() {
  Duration step{0};
  {
    std::lock_guard<std::mutex> g(mu_);
    if (waiters_.empty()) return false;
    TimePoint first = TimePoint::max();
    for (const auto& w : waiters_) first = std::min(first, w->deadline);
    step = std::max(Duration(0), first - Now());
  }
  Advance(step);
  return true;
}

void FakeClock::SetWallNow(WallTime t) { wall_ = t.time_since_epoch().count(); }

size_t FakeClock::Waiters() const {
  std::lock_guard<std::mutex> g(mu_);
  return waiters_.size();
}

bool FakeClock::AwaitWaiters(size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mu_);
  return waiters_changed_.wait_for(lock, limit, [&] { return waiters_.size() >= n; });
}

TimePassing::TimePassing(FakeClock& clock)
    : thread_([this, &clock] {
        while (!stop_) {
          if (clock.AwaitWaiters(1, std::chrono::milliseconds(10))) {
            clock.AdvanceToFirstDeadline();
            // A woken waiter stays counted until it has left its wait.
            std::this_thread::yield();
          }
        }
      }) {}

TimePassing::~TimePassing() {
  stop_ = true;
  thread_.join();
}

PassOnFirstWait::PassOnFirstWait(FakeClock& clock, util::Clock::Duration step)
    : thread_([this, &clock, step] {
        // No bound in real time: a slow machine may take long to get there,
        // and the destructor ends the watch for a run that never waits.
        while (!stop_) {
          if (clock.AwaitWaiters(1, std::chrono::milliseconds(10))) {
            clock.Advance(step);
            return;
          }
        }
      }) {}

PassOnFirstWait::~PassOnFirstWait() {
  stop_ = true;
  thread_.join();
}

}  // namespace tarvex::testing
