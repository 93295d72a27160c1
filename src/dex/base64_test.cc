#include "dex/base64.h"

#include <gtest/gtest.h>

namespace tarvex::dex {
namespace {

TEST(Base64Test, RoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 10; ++i) {
    auto back = Base64Decode(Base64Encode(bytes));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, bytes);
    bytes += static_cast<char>(0xF0 + i);
  }
  EXPECT_EQ(Base64Encode("hello"), "aGVsbG8=");
  EXPECT_EQ(*Base64Decode("aGVs\nbG8="), "hello");
}

TEST(Base64Test, RefusesWhatIsNotStandardBase64) {
  for (std::string bad : {"aGVsbG8", "aGVsbG8=x", "a===", "aGV-bG8=", "=AAA", "aGVsbG8==="}) {
    EXPECT_FALSE(Base64Decode(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace tarvex::dex
