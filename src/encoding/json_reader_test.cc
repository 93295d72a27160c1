#include "encoding/json_reader.h"

#include <gtest/gtest.h>

namespace tarvex::encoding {
namespace {

TEST(JSONReaderTest, KeepsKeyOrderAndNumberKinds) {
  auto got = ParseJSON(R"({"b": 1, "a": [1.5, "x", null, false], "big": 18446744073709551615})");
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->Entries().size(), 3u);
  EXPECT_EQ(got->Entries()[0].first, "b");
  EXPECT_EQ(*got->Find("b"), Node::Int(1));
  const auto& a = got->Find("a")->Items();
  EXPECT_EQ(a[0], Node::Float(1.5));
  EXPECT_EQ(a[1], Node::String("x"));
  EXPECT_TRUE(a[2].IsNull());
  EXPECT_EQ(a[3], Node::Bool(false));
  EXPECT_EQ(got->Find("big")->kind(), Node::Kind::Float);
}

TEST(JSONReaderTest, RefusesInvalidJSON) {
  for (std::string text : {"", "{", "[1,]", "{\"a\" 1}", "tru"}) {
    auto got = ParseJSON(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error().Message().rfind("invalid json: ", 0), 0u);
  }
}

}  // namespace
}  // namespace tarvex::encoding
