#include "encoding/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "encoding/json_syntax.h"
#include "encoding/json_value.h"
#include "encoding/json_writer.h"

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

// Go's scanner words each fault by what it was looking for; the place is ours.
TEST(JSONReaderTest, NamesThePlaceAndTheFaultOfASyntaxError) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"", "line 1, column 1: unexpected end of JSON input"},
      {"{", "line 1, column 2: unexpected end of JSON input"},
      {"{\n  \"a\": 1,\n  \"b\": [1,]\n}",
       "line 3, column 11: invalid character ']' looking for beginning of value"},
      {"{\"a\" 1}", "line 1, column 6: invalid character '1' after object key"},
      {"{\"a\": 1 \"b\"}", "line 1, column 9: invalid character '\"' after object key:value pair"},
      {"[1 2]", "line 1, column 4: invalid character '2' after array element"},
      {"{,}", "line 1, column 2: invalid character ',' looking for beginning of object key string"},
      {"{} x", "line 1, column 4: invalid character 'x' after top-level value"},
      {"{}\n{}", "line 2, column 1: invalid character '{' after top-level value"},
      {"01", "line 1, column 2: invalid character '1' after top-level value"},
      {"tru", "line 1, column 4: unexpected end of JSON input"},
      {"trve", "line 1, column 3: invalid character 'v' in literal true (expecting 'u')"},
      {"-x", "line 1, column 2: invalid character 'x' in numeric literal"},
      {"1.e3", "line 1, column 3: invalid character 'e' after decimal point in numeric literal"},
      {"1e+", "line 1, column 4: unexpected end of JSON input"},
      {"\"a\tb\"", "line 1, column 3: invalid character '\\t' in string literal"},
      {"\"\\q\"", "line 1, column 3: invalid character 'q' in string escape code"},
      {"\"\\u12x4\"", "line 1, column 6: invalid character 'x' in \\u hexadecimal character escape"},
      {"\"é\" x", "line 1, column 5: invalid character 'x' after top-level value"},
      {"'a'", "line 1, column 1: invalid character '\\'' looking for beginning of value"},
      {"\xef\xbb\xbf{}", "line 1, column 1: invalid character 'ï' looking for beginning of value"},
  };
  for (const auto& c : cases) {
    auto got = ParseJSONValue(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().Message(), "syntax error at " + c.want) << c.text;
  }
}

TEST(JSONReaderTest, ReplacesInvalidUTF8AndLoneSurrogatesAsGoDoes) {
  struct Case {
    std::string json;
    std::string want;
  } cases[] = {
      {R"("\ud800")", "\xEF\xBF\xBD"},
      {R"("\udc00x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"a\xff"
       "b\"",
       "a\xEF\xBF\xBD"
       "b"},
      {"\"\xed\xa0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\xc3\xa9\"", "\xc3\xa9"},
      {R"("\"\\\/\b\f\n\r\t\u00e9")", "\"\\/\b\f\n\r\t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    auto got = ParseJSONValue(c.json);
    ASSERT_TRUE(got.ok()) << c.json << ": " << got.error().Message();
    EXPECT_EQ(got->as_string(), c.want) << c.json;
  }
}

TEST(JSONReaderTest, DuplicateKeysStandForEveryOccurrence) {
  struct Case {
    std::string json;
    std::string want;
  } cases[] = {
      // A first value of another kind stays, so its decoder still meets it.
      {R"({"a": 5, "a": "x"})", R"({"a":5})"},
      {R"({"a": "x", "a": 5})", R"({"a":"x"})"},
      // Except a fraction after an integer: only the fraction fails an int.
      {R"({"a": 1, "a": 1.5})", R"({"a":1.5})"},
      {R"({"a": 1, "a": 2})", R"({"a":2})"},
      {R"({"a": "x", "a": null})", R"({"a":null})"},
      {R"({"a": null, "a": true})", R"({"a":true})"},
      {R"({"a": {"x": 1, "y": {"p": 1}}, "b": 0, "a": {"y": {"q": 2}, "z": 3}})",
       R"({"a":{"x":1,"y":{"p":1,"q":2},"z":3},"b":0})"},
      {R"({"a": [1], "a": [2, 3]})", R"({"a":[2,3]})"},
  };
  for (const auto& c : cases) {
    auto got = ParseJSON(c.json);
    ASSERT_TRUE(got.ok()) << c.json << ": " << got.error().Message();
    std::string json = ToJSON(*got, {.indent = 0, .escape_html = false});
    json.pop_back();
    EXPECT_EQ(json, c.want) << c.json;
  }
}

TEST(JSONReaderTest, AllowsGoNestingDepthAndNoMore) {
  auto deep = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(ParseJSONValue(deep(kMaxJSONDepth)).ok());
  auto tree = ParseJSON(deep(kMaxJSONDepth));
  ASSERT_TRUE(tree.ok()) << tree.error().Message();
  EXPECT_EQ(ToJSON(*tree, {.indent = 0, .escape_html = false}), deep(kMaxJSONDepth) + "\n");
  EXPECT_EQ(ToJSONValue(*tree), *ParseJSONValue(deep(kMaxJSONDepth)));
  auto got = ParseJSONValue(deep(kMaxJSONDepth + 1));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "syntax error at line 1, column 10001: exceeded max depth of 10000");
  got = ParseJSONValue(std::string(kMaxJSONDepth, '[') + "{\"a\":1}" + std::string(kMaxJSONDepth, ']'));
  ASSERT_FALSE(got.ok());
}

TEST(JSONReaderTest, ReadsNumbersAsGoWouldDecodeThem) {
  auto got = ParseJSONValue(R"([0, -0, 9223372036854775807, -9223372036854775808, 18446744073709551615,
                                 18446744073709551616, 1.5, 1e3, -2.5E-1, 1e400, 1e-400, -1e-400, 4.9e-324])");
  ASSERT_TRUE(got.ok()) << got.error().Message();
  const auto& a = got->as_array();
  EXPECT_TRUE(a[0].is_int64());
  EXPECT_EQ(a[2].as_int64(), INT64_MAX);
  EXPECT_EQ(a[3].as_int64(), INT64_MIN);
  EXPECT_EQ(a[4].as_uint64(), UINT64_MAX);
  EXPECT_TRUE(a[5].is_double());
  EXPECT_EQ(a[7].as_double(), 1000.0);
  EXPECT_EQ(a[8].as_double(), -0.25);
  EXPECT_TRUE(std::isinf(a[9].as_double()));
  // Too small for a double: zero (of its sign) or the smallest subnormal, as strconv.ParseFloat gives.
  EXPECT_EQ(a[10].as_double(), 0.0);
  EXPECT_TRUE(std::signbit(a[11].as_double()));
  EXPECT_EQ(a[12].as_double(), std::numeric_limits<double>::denorm_min());
}

}  // namespace
}  // namespace tarvex::encoding
