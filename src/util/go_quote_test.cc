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

TEST(TerminalSafeTest, EscapesOnlyWhatCouldSteerTheTerminal) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"dependency \"a\\b\" not found\tat 1", "dependency \"a\\b\" not found\tat 1"},
      {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
      {"name \x1b[2J\x1b]0;t\x07", "name \\x1b[2J\\x1b]0;t\\a"},
      {"line one\nError: forged\r", "line one\\nError: forged\\r"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"type \xFF\xC3", "type \\xff\\xc3"},
      {"csi \xC2\x9B"
       "2J",
       "csi \\u009b2J"},
      {"sep \xE2\x80\xA8 rlo \xE2\x80\xAE iso \xE2\x81\xA6 dash \xE2\x80\x94",
       "sep \\u2028 rlo \\u202e iso \\u2066 dash \xE2\x80\x94"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.want) << c.in;
}

TEST(GoQuoteTest, LeavesLineSeparatorsAsPercentQDoesForPrintableText) {
  // Only the terminal form adds the \u escapes for separators; GoQuote's
  // callers compare against Go's output for ordinary names.
  EXPECT_EQ(GoQuote("\xE2\x80\x94"), "\"\xE2\x80\x94\"");
}

}  // namespace
}  // namespace tarvex::util
