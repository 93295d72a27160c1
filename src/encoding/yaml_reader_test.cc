#include "encoding/yaml_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "encoding/yaml_writer.h"

namespace tarvex::encoding {
namespace {

TEST(YAMLReaderTest, ResolvesPlainScalarsAsYAML11) {
  struct Case {
    std::string text;
    Node want;
  } cases[] = {
      {"~", Node::Null()},
      {"null", Node::Null()},
      {"", Node::Null()},
      {"yes", Node::Bool(true)},
      {"Off", Node::Bool(false)},
      {"y", Node::Bool(true)},
      {"TRUE", Node::Bool(true)},
      {"42", Node::Int(42)},
      {"-7", Node::Int(-7)},
      {"0x1F", Node::Int(31)},
      {"017", Node::Int(15)},
      {"0o17", Node::Int(15)},
      {"0b101", Node::Int(5)},
      {"1_000", Node::Int(1000)},
      {"1.5", Node::Float(1.5)},
      {".5", Node::Float(0.5)},
      {"1e3", Node::Float(1000)},
      {"-.inf", Node::Float(-HUGE_VAL)},
      {"2001-12-14", Node::String("2001-12-14")},
      {"ldap.example.com:636", Node::String("ldap.example.com:636")},
      {"\"yes\"", Node::String("yes")},
      {"'42'", Node::String("42")},
      {"!!str 42", Node::String("42")},
      {"\"\"", Node::String("")},
      {"99999999999999999999", Node::Float(1e20)},
  };
  for (const auto& c : cases) {
    auto got = ParseYAML("v: " + c.text + "\n");
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(*got->Find("v"), c.want) << c.text;
  }
}

TEST(YAMLReaderTest, ReadsBackWhatTheWriterWrites) {
  Node doc = Node::Mapping();
  Node texts = Node::Sequence();
  for (std::string t : {"yes", "0x1F",        "1:20",  "null",       "",     " lead",      "a: b",
                        "- x", "line\nbreak", "tab\t", "2001-12-14", "#x",   "plain text", "0.0.0.0:8080",
                        "0_9", "09",          "1_0e5", "0o1_",       "0X1F", "+_1",        ".5_5"}) {
    texts.Append(Node::String(t));
  }
  doc.Set("texts", texts);
  doc.Set("nested", Node::Mapping()).Set("list", Node::Sequence()).Append(Node::Int(3));
  doc.Set("f", Node::Float(2.5));
  doc.Set("b", Node::Bool(false));
  doc.Set("n", Node::Null());
  doc.Set("empty", Node::Mapping());
  auto got = ParseYAML(ToYAML(doc));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, doc) << ToYAML(doc);
}

TEST(YAMLReaderTest, AcceptsDocumentMarkerCommentsAndJSON) {
  auto got = YAMLToJSON("---\n# a comment\ntype: ldap # trailing\nconfig:\n  host: h:636\n");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "{\"type\":\"ldap\",\"config\":{\"host\":\"h:636\"}}");
  got = YAMLToJSON("{\"type\": \"ldap\", \"n\": [1, 2.5, true, null]}");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "{\"type\":\"ldap\",\"n\":[1,2.5,true,null]}");
  got = YAMLToJSON("");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "null");
}

TEST(YAMLReaderTest, ReportsSyntaxErrorsWithTheLine) {
  auto got = ParseYAML("a: b\nc: [unclosed\n");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message().rfind("yaml: line ", 0), 0u) << got.error().Message();
}

}  // namespace
}  // namespace tarvex::encoding
