#include "cmd/backup/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvex::cmd::backup {
namespace {

TEST(ProgressLineTest, RewritesOneLineAndErasesIt) {
  std::ostringstream err;
  auto start = std::chrono::steady_clock::time_point();
  std::chrono::seconds waited(0);
  progressLine line(err, "restore r", "restored", [&] { return start + waited; });
  line.Update({"", std::nullopt, std::nullopt});
  waited = std::chrono::seconds(75);
  line.Update({"InProgress", 3, 10});
  line.Clear();
  EXPECT_EQ(err.str(),
            "\rrestore r: waiting for Velero, 0s\x1b[K"
            "\rrestore r: InProgress, 3/10 items restored, 1m15s\x1b[K"
            "\r\x1b[K");
}

TEST(ProgressLineTest, NothingWrittenNothingErased) {
  std::ostringstream err;
  progressLine line(err, "backup b", "backed up", [] { return std::chrono::steady_clock::time_point(); });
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
