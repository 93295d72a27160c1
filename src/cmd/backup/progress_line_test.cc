#include "cmd/backup/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fake_clock.h"

namespace tarvex::cmd::backup {
namespace {

TEST(ProgressLineTest, RewritesOneLineAndErasesIt) {
  std::ostringstream err;
  tarvex::testing::FakeClock clock;
  progressLine line(err, "restore r", "restored", clock);
  line.Update({"", std::nullopt, std::nullopt});
  clock.Advance(std::chrono::milliseconds(75400));
  line.Update({"InProgress", 3, 10});
  line.Clear();
  EXPECT_EQ(err.str(),
            "\rrestore r: waiting for Velero, 0s\x1b[K"
            "\rrestore r: InProgress, 3/10 items restored, 1m15s\x1b[K"
            "\r\x1b[K");
}

TEST(ProgressLineTest, FinalStateErasesTheLineSoWhatFollowsStartsAfresh) {
  for (const char* phase : {"Completed", "PartiallyFailed", "Failed"}) {
    std::ostringstream err;
    tarvex::testing::FakeClock clock;
    progressLine line(err, "backup b", "backed up", clock);
    line.Update({"InProgress", 4, 8});
    line.Update({phase, 8, 8, true});
    err << "level=error msg=\"backup b wait for completion failed\"\n";
    line.Clear();
    EXPECT_EQ(err.str(),
              "\rbackup b: InProgress, 4/8 items backed up, 0s\x1b[K"
              "\r\x1b[K"
              "level=error msg=\"backup b wait for completion failed\"\n")
        << phase;
  }
}

TEST(ProgressLineTest, NothingWrittenNothingErased) {
  std::ostringstream err;
  tarvex::testing::FakeClock clock;
  progressLine line(err, "backup b", "backed up", clock);
  line.Clear();
  EXPECT_EQ(err.str(), "");
}

TEST(ProgressLineTest, OnlyTheProcessStandardErrorCanBeATerminal) {
  std::ostringstream s;
  EXPECT_FALSE(isTerminal(s));
  EXPECT_FALSE(isTerminal(std::cout));
}

}  // namespace
}  // namespace tarvex::cmd::backup
