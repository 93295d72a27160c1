#include "util/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/fake_clock.h"

namespace tarvex::util {
namespace {

using std::chrono::seconds;
using tarvex::testing::FakeClock;

TEST(SystemClockTest, WaitEndsAtOnceWhenTheConditionHolds) {
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(mu);
  EXPECT_TRUE(SystemClock().WaitFor(lock, cv, std::chrono::hours(1), [] { return true; }));
  EXPECT_FALSE(SystemClock().WaitFor(lock, cv, std::chrono::milliseconds(1), [] { return false; }));
}

TEST(FakeClockTest, ASleeperWakesOnlyWhenTheClockPassesItsDeadline) {
  FakeClock clock;
  const Clock::TimePoint start = clock.Now();
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.Sleep(seconds(20));
    woke = true;
  });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(seconds(19));
  EXPECT_EQ(clock.Waiters(), 1u);
  EXPECT_FALSE(woke);
  clock.Advance(seconds(1));
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.Now() - start, seconds(20));
  EXPECT_EQ(clock.Waiters(), 0u);
}

TEST(FakeClockTest, AConditionWaitEndsOnItsConditionOrItsDeadline) {
  for (bool notify : {true, false}) {
    FakeClock clock;
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false;
    std::optional<bool> outcome;
    std::thread waiter([&] {
      std::unique_lock<std::mutex> lock(mu);
      outcome = clock.WaitFor(lock, cv, seconds(5), [&] { return ready; });
    });
    ASSERT_TRUE(clock.AwaitWaiters(1));
    if (notify) {
      {
        std::lock_guard<std::mutex> g(mu);
        ready = true;
      }
      cv.notify_all();
    } else {
      clock.Advance(seconds(5));
    }
    waiter.join();
    EXPECT_EQ(outcome, std::optional<bool>(notify)) << "notified: " << notify;
  }
}

TEST(FakeClockTest, TheCalendarMovesWithTheMonotonicClock) {
  FakeClock clock;
  Clock::WallTime wall = clock.WallNow();
  clock.Advance(seconds(90));
  EXPECT_EQ(clock.WallNow() - wall, seconds(90));
  clock.SetWallNow(wall);
  EXPECT_EQ(clock.WallNow(), wall);
}

}  // namespace
}  // namespace tarvex::util
