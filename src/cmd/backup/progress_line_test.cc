#include "cmd/backup/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "log/logger.h"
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

// Without a terminal (a CI log): a line when the phase changes, none for
// ticks or items within a phase; a retried failure gets its own line; what
// Velero or the server wrote cannot steer the terminal.
TEST(PhaseLinesTest, OneLinePerPhaseAndOneForARetry) {
  std::ostringstream err;
  tarvex::testing::FakeClock clock;
  phaseLines lines(err, "backup b", "backed up", clock);
  lines.Update({"", std::nullopt, std::nullopt});
  lines.Update({"New", std::nullopt, std::nullopt});
  lines.Update({"New", std::nullopt, std::nullopt});
  clock.Advance(std::chrono::seconds(3));
  lines.Update({"InProgress", 2, 8});
  lines.Update({"InProgress", 5, 8});
  tarvex::backup::Progress retry{"InProgress", 5, 8};
  retry.Retrying = "cannot watch backups.velero.io: \x1b[2Jgone";
  lines.Update(retry);
  lines.Update({"Completed\x1b]0;x\a", 8, 8, true});
  EXPECT_EQ(err.str(),
            "backup b: waiting for Velero, 0s\n"
            "backup b: New, 0s\n"
            "backup b: InProgress, 2/8 items backed up, 3s\n"
            "backup b: the wait is retrying: cannot watch backups.velero.io: \\x1b[2Jgone\n"
            "backup b: Completed\\x1b]0;x\\a, 8/8 items backed up, 3s\n");
}

TEST(ProgressLineTest, ARetryIsALineOfItsOwn) {
  std::ostringstream err;
  tarvex::testing::FakeClock clock;
  progressLine line(err, "restore r", "restored", clock);
  line.Update({"InProgress", 1, 2});
  tarvex::backup::Progress retry{"InProgress", 1, 2};
  retry.Retrying = "cannot list restores.velero.io: connection refused";
  line.Update(retry);
  line.Update({"InProgress", 1, 2});
  line.Clear();
  EXPECT_EQ(err.str(),
            "\rrestore r: InProgress, 1/2 items restored, 0s\x1b[K"
            "\r\x1b[K"
            "restore r: the wait is retrying: cannot list restores.velero.io: connection refused\n"
            "\rrestore r: InProgress, 1/2 items restored, 0s\x1b[K"
            "\r\x1b[K");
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

TEST(ProgressLineTest, ShownOnlyWhileWaitingOnATerminalBelowDebugLevel) {
  struct Case {
    bool wait;
    bool terminal;
    log::Level level;
    bool shown;
  };
  const Case cases[] = {
      {true, true, log::Level::Info, true},   {true, true, log::Level::Error, true},
      {true, true, log::Level::Debug, false}, {true, true, log::Level::Trace, false},
      {true, false, log::Level::Info, false}, {false, true, log::Level::Info, false},
  };
  const log::Level before = log::GetLevel();
  std::ostringstream err;
  for (const Case& c : cases) {
    log::SetLevel(c.level);
    const std::ostream* asked = nullptr;
    bool shown = showsProgressLine(c.wait, err, [&](const std::ostream& s) {
      asked = &s;
      return c.terminal;
    });
    EXPECT_EQ(shown, c.shown) << c.wait << c.terminal << static_cast<int>(c.level);
    if (asked != nullptr) {
      EXPECT_EQ(asked, &err);
    }
  }
  log::SetLevel(before);
}

}  // namespace
}  // namespace tarvex::cmd::backup
