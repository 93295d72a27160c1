#include "util/go_quote.h"

#include <gtest/gtest.h>

namespace tarvex::util {
namespace {

TEST(GoQuoteTest, EscapesAsThePercentQVerbDoes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {"plain name", "\"plain name\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\r\a\b\f\v", "\"a\\nb\\tc\\r\\a\\b\\f\\v\""},
      {std::string("\x01\x1b\x7f", 3), "\"\\x01\\x1b\\x7f\""},
      {std::string("\0", 1), "\"\\x00\""},
      {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},
      {"\xC2\x85", "\"\\u0085\""},
      {"bad \xFF byte \xC3", "\"bad \\xff byte \\xc3\""},
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},  // a surrogate is not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(GoQuote(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tarvex::util
