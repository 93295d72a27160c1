#include "backup/handoff_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::backup {
namespace {

using Q = HandoffQueue<int>;
constexpr auto kLong = std::chrono::seconds(30);

TEST(HandoffQueueTest, SenderWaitsUntilTheValueIsTaken) {
  Q q;
  std::atomic<int> delivered{0};
  std::thread sender([&] {
    for (int i = 1; i <= 3; ++i)
      if (q.Send(i)) ++delivered;
    q.Close();
  });
  int got = 0;
  for (int want = 1; want <= 3; ++want) {
    ASSERT_EQ(q.Receive(&got, util::SystemClock().Now() + kLong, util::SystemClock()), Q::Received::kValue);
    EXPECT_EQ(got, want);
    // Nothing is sent ahead: the sender cannot have finished a later value.
    EXPECT_LE(delivered.load(), want);
  }
  EXPECT_EQ(q.Receive(&got, util::SystemClock().Now() + kLong, util::SystemClock()), Q::Received::kClosed);
  sender.join();
  EXPECT_EQ(delivered.load(), 3);
}

TEST(HandoffQueueTest, ShuttingDownReleasesABlockedSender) {
  Q q;
  std::atomic<bool> sent_ok{true};
  // Whether the sender is already waiting for a taker or comes later, the
  // receiver's leaving releases it: nothing is left blocked to join.
  std::thread sender([&] { sent_ok = q.Send(7); });
  q.ShutDown();
  sender.join();
  EXPECT_FALSE(sent_ok.load());
  EXPECT_FALSE(q.Send(8));
}

TEST(HandoffQueueTest, TimesOutWithoutValue) {
  Q q;
  int got = 0;
  EXPECT_EQ(q.Receive(&got, util::SystemClock().Now() + std::chrono::milliseconds(1), util::SystemClock()),
            Q::Received::kTimeout);
}

}  // namespace
}  // namespace tarvex::backup
