#include "encoding/implicit_types.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <regex>

namespace tarvex::encoding {
namespace {

// The implicit types written as one regular expression: slow to build, easy
// to read, and so the reference the matcher is held to.
const std::regex& Reference() {
  static const std::regex re(
      "y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF"
      "|~|null|Null|NULL"
      "|[-+]?0b[01_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+"
      "|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+"
      "|[-+]?[0-9]+|[-+]?0o[0-7]+"
      "|[-+]?([0-9][0-9_]*)?\\.[0-9._]*([eE][-+][0-9]+)?"
      "|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*"
      "|[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?"
      "|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)"
      "|[0-9]{4}-[0-9]{2}-[0-9]{2}"
      "|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\\.[0-9]*)?"
      "([ \\t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?"
      "|<<|=");
  return re;
}

// Numbers as Go's YAML readers resolve them: underscores dropped from a text
// that starts with a digit or sign, then Go's integer or YAML float syntax;
// a text that starts with "." is tried as Go's float syntax.
bool GoReferenceMatch(const std::string& s) {
  static const std::regex go_int("[-+]?(0[xX][0-9a-fA-F]+|0[oO][0-7]+|0[bB][01]+|[0-9]+)");
  static const std::regex go_float("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
  static const std::regex go_dot_float("\\.[0-9][0-9_]*([eE][-+]?[0-9_]+)?");
  if (s.empty()) return false;
  if (s[0] == '.') return std::regex_match(s, go_dot_float);
  if (!std::isdigit(static_cast<unsigned char>(s[0])) && s[0] != '+' && s[0] != '-') return false;
  std::string plain = s;
  std::erase(plain, '_');
  return std::regex_match(plain, go_int) || std::regex_match(plain, go_float);
}

bool ReferenceMatch(const std::string& s) {
  static const std::regex words("y|yes|n|no|true|false|on|off|null", std::regex::icase);
  return std::regex_match(s, Reference()) || std::regex_match(s, words) || GoReferenceMatch(s);
}

TEST(ImplicitTypesTest, KnownTextsAgreeWithTheReference) {
  const char* cases[] = {
      "y",
      "NO",
      "off",
      "On",
      "oN",
      "~",
      "null",
      "nULL",
      "<<",
      "=",
      "0",
      "-0",
      "+12",
      "012",
      "09",
      "0o17",
      "0o8",
      "0b101",
      "0b",
      "0x1F",
      "0x",
      "1_000",
      "1:20",
      "190:20:30",
      "1:60",
      "1.2",
      ".5",
      "1.",
      "1e3",
      "1e+3",
      "1.5e-3",
      "1.2.3",
      "1.20.3",
      ".inf",
      "-.Inf",
      "+.INF",
      ".nan",
      "-.nan",
      "1:20.5",
      "2001-12-14",
      "2001-1-14",
      "2001-12-14t21:59:43.10-05:00",
      "2001-12-14 21:59:43.10 -5",
      "2001-12-14 21:59:43.10 Z",
      "2001-12-14T21:59:43Z ",
      "2002-12-14 1:2:3",
      "tandrel",
      "v1.2",
      "1a",
      "e3",
      ".",
      "-",
      "+",
      "._",
      "0_",
      "1__",
      "_1",
      "12:30:00",
      "2001-12-14T",
      "1e",
      "1.e5",
      "1.0e+21",
      "yEs",
      "tRUE",
      "nuLL",
      "OfF",
      "0X1F",
      "0B101",
      "0O17",
      "-0X_1f",
      "+_1",
      "-_1",
      "0_9",
      "1_0e5",
      "1_0.5e5",
      "0o1_",
      ".5_5",
      ".5_5e3",
      "._5",
      "0x",
      "0X",
      "-0b",
      "1_e_5",
      "+",
      "-_",
      "1e_5",
  };
  for (const char* c : cases) EXPECT_EQ(IsImplicitType(c), ReferenceMatch(c)) << '"' << c << '"';
}

TEST(ImplicitTypesTest, RandomTextsFromTheNumberAlphabetAgreeWithTheReference) {
  const std::string alphabet = "0123456789+-._:eExXobB TtZ";
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(1, 12);
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    for (size_t i = length(rng); i > 0; --i) s += alphabet[pick(rng)];
    ASSERT_EQ(IsImplicitType(s), ReferenceMatch(s)) << '"' << s << '"';
  }
}

}  // namespace
}  // namespace tarvex::encoding
