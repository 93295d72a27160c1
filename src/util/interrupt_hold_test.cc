#include "util/interrupt_hold.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace tarvex::util {
namespace {

TEST(InterruptHoldTest, HoldsTheFirstSignalAndGivesTheHandlingBack) {
  {
    InterruptHold hold;
    EXPECT_EQ(InterruptHold::Received(), 0);
    ::raise(SIGTERM);
    EXPECT_EQ(InterruptHold::Received(), SIGTERM);
    ::raise(SIGPIPE);  // a closed pipe, often several: the first signal stays
    EXPECT_EQ(InterruptHold::Received(), SIGTERM);
  }
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);

  Error err = Wrapf(Interrupted(SIGINT), "cannot stream restore logs: {}");
  EXPECT_EQ(err.Message(), "cannot stream restore logs: interrupted by signal 2");
  EXPECT_EQ(InterruptSignal(err), SIGINT);
  EXPECT_EQ(InterruptSignal(Error::New("interrupted by signal 2")), 0);
}

TEST(InterruptHoldDeathTest, ASecondInterruptEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        InterruptHold hold;
        ::raise(SIGINT);
        ::raise(SIGINT);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace tarvex::util
