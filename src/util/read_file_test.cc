#include "util/read_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "util/os_error.h"

namespace tarvex::util {
namespace {

namespace fs = std::filesystem;

class ReadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
};

TEST_F(ReadFileTest, ReadsTheWholeFileBytesAsTheyAre) {
  std::string text = std::string("a\0b\r\n", 5) + std::string(200000, 'z');
  auto got = ReadFile(Write("data", text));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, text);
  auto empty = ReadFile(Write("empty", ""));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
}

TEST_F(ReadFileTest, FailuresReadAsGoWordsThem) {
  std::string missing = (dir_ / "missing").string();
  std::string dir = dir_.string();
  std::string locked = Write("locked", "secret");
  fs::permissions(locked, fs::perms::none);
  struct Case {
    std::string path;
    std::string want;
    int errnum;
  };
  std::vector<Case> cases = {
      {missing, "open " + missing + ": no such file or directory", ENOENT},
      {dir, "read " + dir + ": is a directory", EISDIR},
  };
  // Root reads whatever the mode says.
  if (::geteuid() != 0) cases.push_back({locked, "open " + locked + ": permission denied", EACCES});
  for (const Case& c : cases) {
    auto got = ReadFile(c.path);
    ASSERT_FALSE(got.ok()) << c.path;
    EXPECT_EQ(got.error().Message(), c.want);
    const auto* detail = got.error().As<PathErrorDetail>();
    ASSERT_NE(detail, nullptr) << c.path;
    EXPECT_EQ(detail->Errno(), c.errnum) << c.path;
  }
}

TEST_F(ReadFileTest, RefusesFilesPastTheLimitWithoutReadingThemWhole) {
  std::string big = Write("big", std::string(1025, 'x'));
  struct Case {
    std::string path;
    size_t limit;
    std::string want;  // empty: read
  };
  std::vector<Case> cases = {
      {big, 1025, ""},
      {big, 1024, "read " + big + ": file is larger than 1024 bytes"},
      // Endless: the limit, not memory, ends it.
      {"/dev/zero", 3u << 20, "read /dev/zero: file is larger than 3 MiB"},
      {"/dev/zero", kMaxInputFileBytes, "read /dev/zero: file is larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    auto got = ReadFile(c.path, c.limit);
    if (c.want.empty()) {
      ASSERT_TRUE(got.ok()) << c.path << ": " << got.error().Message();
      EXPECT_EQ(got->size(), 1025u);
    } else {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(got.error().Message(), c.want);
    }
  }
}

}  // namespace
}  // namespace tarvex::util
