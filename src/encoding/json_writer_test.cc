#include "encoding/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::encoding {
namespace {

Node S(std::string s) { return Node::String(std::move(s)); }

TEST(JSONWriterTest, IndentsAsGoMarshalIndentDoes) {
  Node doc = Node::Mapping();
  doc.Set("name", S("x"));
  Node list = Node::Sequence();
  list.Append(Node::Int(1));
  Node inner = Node::Mapping();
  inner.Set("ok", Node::Bool(true));
  list.Append(inner);
  doc.Set("list", list);
  doc.Set("emptyMap", Node::Mapping());
  doc.Set("emptyList", Node::Sequence());
  doc.Set("none", Node::Null());
  EXPECT_EQ(ToJSON(doc),
            "{\n"
            "    \"name\": \"x\",\n"
            "    \"list\": [\n"
            "        1,\n"
            "        {\n"
            "            \"ok\": true\n"
            "        }\n"
            "    ],\n"
            "    \"emptyMap\": {},\n"
            "    \"emptyList\": [],\n"
            "    \"none\": null\n"
            "}\n");
  EXPECT_EQ(ToJSON(doc, {.indent = 2}).substr(0, 14), "{\n  \"name\": \"x");
  EXPECT_EQ(ToJSON(doc, {.indent = 0}),
            "{\"name\":\"x\",\"list\":[1,{\"ok\":true}],\"emptyMap\":{},\"emptyList\":[],\"none\":null}\n");
  EXPECT_EQ(ToJSON(Node::Mapping()), "{}\n");
  EXPECT_EQ(ToJSON(Node::Sequence()), "[]\n");
}

TEST(JSONWriterTest, EscapesTextsAsGoDoes) {
  struct Case {
    std::string in;
    bool html;
    std::string want;
  } cases[] = {
      {"plain", true, "\"plain\""},
      {"q\"b\\", true, "\"q\\\"b\\\\\""},
      {"\n\r\t\b\f", true, "\"\\n\\r\\t\\b\\f\""},
      {std::string("\0\x01\x1f", 3), true, "\"\\u0000\\u0001\\u001f\""},
      {"\x7f", true, "\"\x7f\""},
      {"<a href='x'>&</a>", true, "\"\\u003ca href='x'\\u003e\\u0026\\u003c/a\\u003e\""},
      {"<&>", false, "\"<&>\""},
      {"ls\u2028ps\u2029", false, "\"ls\\u2028ps\\u2029\""},
      {"é日😀", true, "\"é日😀\""},
      {"bad\xff\xc3", true, "\"bad\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", true, "\"\\ufffd\\ufffd\\ufffd\""},  // an encoded surrogate is not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToJSON(S(c.in), {.escape_html = c.html}), c.want + "\n") << c.in;
  }
  Node keyed = Node::Mapping();
  keyed.Set("<k>", S("v"));
  EXPECT_EQ(ToJSON(keyed, {.indent = 0}), "{\"\\u003ck\\u003e\":\"v\"}\n");
}

TEST(JSONWriterTest, WritesNumbersAsGoDoes) {
  struct Case {
    double v;
    std::string want;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {100000, "100000"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {1e-6, "0.000001"},
      {123456789.125, "123456789.125"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {HUGE_VAL, "null"},
      {NAN, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToJSON(Node::Float(c.v)), c.want + "\n") << c.v;
  EXPECT_EQ(ToJSON(Node::Int(INT64_MIN)), "-9223372036854775808\n");
  EXPECT_EQ(ToJSON(Node::Bool(false)), "false\n");
}

}  // namespace
}  // namespace tarvex::encoding
