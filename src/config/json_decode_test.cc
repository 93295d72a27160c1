#include "config/json_decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::config {
namespace {

struct Inner {
  std::optional<bool> Flag;
};

struct Sample {
  std::string Name;
  std::string Upper;  // a field whose key differs from "name" only by case
  bool Plain = false;
  std::optional<std::string> Maybe;
  std::optional<int32_t> Port;
  std::vector<std::string> List;
  std::optional<Inner> Child;
};

util::Status DecodeInto(const boost::json::value& v, Inner& out, const std::string& path) {
  return RecordDecoder(v, path).Field("flag", out.Flag).Run();
}

util::Status DecodeInto(const boost::json::value& v, Sample& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("name", out.Name)
      .Field("NAME", out.Upper)
      .Field("plain", out.Plain)
      .Field("maybe", out.Maybe)
      .Field("port", out.Port)
      .Field("list", out.List)
      .Field("child", out.Child)
      .Run();
}

util::Result<Sample> Decode(std::string_view text) {
  TARVEX_ASSIGN_OR_RETURN(auto v, ParseJSON(text));
  Sample s;
  TARVEX_RETURN_IF_ERROR(DecodeInto(v, s, ""));
  return s;
}

TEST(RecordDecoder, MatchesKeysWithoutRegardToCaseAndIgnoresUnknownKeys) {
  auto s = Decode(R"({"PLAIN": true, "Maybe": "x", "unknown": {"deep": [1, 2]}, "cHiLd": {"FLAG": false}})");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_TRUE(s->Plain);
  EXPECT_EQ(s->Maybe, "x");
  ASSERT_TRUE(s->Child.has_value());
  EXPECT_EQ(s->Child->Flag, false);
}

TEST(RecordDecoder, ExactKeyMatchWinsOverCaseInsensitiveOne) {
  auto s = Decode(R"({"NAME": "upper", "name": "lower"})");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->Name, "lower");
  EXPECT_EQ(s->Upper, "upper");
  // "Name" matches neither exactly and goes to the first field that folds.
  s = Decode(R"({"Name": "mixed"})");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->Name, "mixed");
  EXPECT_EQ(s->Upper, "");
}

TEST(RecordDecoder, OptionalValuesRememberThatTheyWereGivenEvenWhenEmpty) {
  auto s = Decode(R"({"maybe": "", "port": 0, "child": {}})");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->Maybe, std::optional<std::string>(""));
  EXPECT_EQ(s->Port, std::optional<int32_t>(0));
  EXPECT_TRUE(s->Child.has_value());
  EXPECT_FALSE(s->Child->Flag.has_value());
}

TEST(RecordDecoder, NullAndAbsentLeaveFieldsUnset) {
  auto s =
      Decode(R"({"name": null, "plain": null, "maybe": null, "port": null, "list": null, "child": null})");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(s->Name, "");
  EXPECT_FALSE(s->Plain);
  EXPECT_FALSE(s->Maybe.has_value());
  EXPECT_FALSE(s->Port.has_value());
  EXPECT_TRUE(s->List.empty());
  EXPECT_FALSE(s->Child.has_value());
  s = Decode("{}");
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(s->Maybe.has_value());
}

TEST(RecordDecoder, AcceptsThirtyTwoBitIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<int32_t> want;
  };
  const Case cases[] = {
      {R"({"port": 2147483647})", 2147483647},
      {R"({"port": -2147483648})", INT32_MIN},
      {R"({"port": 2147483648})", std::nullopt},
      {R"({"port": -2147483649})", std::nullopt},
      {R"({"port": 18446744073709551615})", std::nullopt},
      {R"({"port": 1.5})", std::nullopt},
      {R"({"port": "9000"})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto s = Decode(c.text);
    if (c.want.has_value()) {
      ASSERT_TRUE(s.ok()) << c.text;
      EXPECT_EQ(s->Port, c.want) << c.text;
    } else {
      ASSERT_FALSE(s.ok()) << c.text;
      EXPECT_THAT(s.error().Message(), testing::HasSubstr("port")) << c.text;
      EXPECT_THAT(s.error().Message(), testing::HasSubstr("int32")) << c.text;
    }
  }
}

TEST(RecordDecoder, WrongTypeNamesTheKeyPathAndTheExpectedType) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {R"({"name": 1})", "cannot decode number into field name of type string"},
      {R"({"plain": "yes"})", "cannot decode string into field plain of type bool"},
      {R"({"list": "a"})", "cannot decode string into field list of type array"},
      {R"({"list": ["a", 2]})", "cannot decode number into field list[1] of type string"},
      {R"({"child": []})", "cannot decode array into field child of type object"},
      {R"({"child": {"flag": "no"}})", "cannot decode string into field child.flag of type bool"},
      {R"([])", "cannot decode array into a value of type object"},
      // Numbers print as written, not in Boost's form (1.5E0).
      {R"({"port": 1.5})", "cannot decode number 1.5 into field port of type int32"},
      // Every occurrence of a key is decoded, as Go does: a good second
      // value does not hide a bad first one.
      {R"({"name": 5, "name": "x"})", "cannot decode number into field name of type string"},
      {R"({"port": 1, "port": 2.5})", "cannot decode number 2.5 into field port of type int32"},
      {R"({"child": {"flag": "no"}, "child": {"flag": true}})",
       "cannot decode string into field child.flag of type bool"},
  };
  for (const auto& c : cases) {
    auto s = Decode(c.text);
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(s.error().Message(), c.want);
  }
}

TEST(RecordDecoder, ListElementsThatAreNullDecodeAsEmptyTexts) {
  auto s = Decode(R"({"list": ["a", null, "c"]})");
  ASSERT_TRUE(s.ok());
  EXPECT_THAT(s->List, testing::ElementsAre("a", "", "c"));
}

TEST(ParseJSON, RejectsIncompleteDocuments) {
  for (const char* text : {"", "   \n\t", R"({"a": 1} x)", R"({"a": 1}{})", R"({"a": 1,})", "// c\n{}"}) {
    EXPECT_FALSE(ParseJSON(text).ok()) << "[" << text << "]";
  }
  EXPECT_TRUE(ParseJSON(" {\"a\": 1}\n\n").ok());
}

TEST(ParseJSON, ReadsStringsDepthAndDuplicateRecordsAsGoDoes) {
  auto s =
      Decode(R"({"name": "a\ud800b", "maybe": ")"
             "\xff"
             R"(", "unknown": )" +
             std::string(5000, '[') + std::string(5000, ']') + R"(, "child": {"flag": true}, "child": {}})");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(s->Name, "a\uFFFDb");
  EXPECT_EQ(s->Maybe, "\uFFFD");
  ASSERT_TRUE(s->Child.has_value());
  EXPECT_EQ(s->Child->Flag, true);
}

}  // namespace
}  // namespace tarvex::config
