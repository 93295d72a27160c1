#include "util/tabwriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvex::util {
namespace {

TEST(TabWriterTest, PadsEveryCellButTheLastToTheWidestPlusTwo) {
  std::ostringstream out;
  TabWriter w(out);
  w.Row({"Version:", "0.0.0-dev"});
  w.Row({"GitTreeState:", "clean"});
  w.Write("NAME\tSTATUS\tAGE\nbackup-1\tCompleted\t3d\n");
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(out.str(),
            "Version:       0.0.0-dev\n"
            "GitTreeState:  clean\n"
            "NAME           STATUS     AGE\n"
            "backup-1       Completed  3d\n");
}

TEST(TabWriterTest, CountsCharactersNotBytes) {
  std::ostringstream out;
  TabWriter w(out);
  w.Row({"\xC3\xA9t\xC3\xA9", "x"});
  w.Row({"abcd", "y"});
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(out.str(), "\xC3\xA9t\xC3\xA9   x\nabcd  y\n");
}

TEST(TabWriterTest, ASingleColumnIsWrittenBare) {
  std::ostringstream out;
  TabWriter w(out);
  w.Row({"APPLICATION"});
  w.Row({"bq"});
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(out.str(), "APPLICATION\nbq\n");
}

}  // namespace
}  // namespace tarvex::util
