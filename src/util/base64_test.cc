#include "util/base64.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::util {
namespace {

TEST(Base64, EncodesWithTheStandardAlphabetAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {std::string("a\0b", 3), "YQBi"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(Base64Encode(in), want);
    auto back = Base64Decode(want);
    ASSERT_TRUE(back.ok()) << want;
    EXPECT_EQ(*back, in);
  }
}

TEST(Base64, DecodingSkipsLineBreaksButRejectsEverythingElseOutOfPlace) {
  auto d = Base64Decode("Zm9v\r\nYmFy\n");
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, "foobar");
  for (const char* bad : {"Zm9", "Zm9v!", "Zm 9v", "Zg", "Z===", "Zg==Zg==", "Zm8=x", "-_8=", "Zm=v"}) {
    auto r = Base64Decode(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_THAT(r.error().Message(), testing::StartsWith("illegal base64 data at input byte ")) << bad;
  }
}

TEST(Base64, RoundTripsEveryLengthOfHighBytes) {
  std::string bytes;
  for (int i = 0; i < 10; ++i) {
    auto back = Base64Decode(Base64Encode(bytes));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, bytes);
    bytes += static_cast<char>(0xF0 + i);
  }
  for (std::string bad : {"aGVsbG8", "aGVsbG8=x", "a===", "aGV-bG8=", "=AAA", "aGVsbG8==="}) {
    EXPECT_FALSE(Base64Decode(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace tarvex::util
