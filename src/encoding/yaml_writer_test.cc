#include "encoding/yaml_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "encoding/json_writer.h"
#include "encoding/yaml_reader.h"
#include "encoding/yaml_scalar.h"
#include "support/files.h"

namespace tarvex::encoding {
namespace {

using namespace std::string_literals;

Node Map(std::vector<std::pair<std::string, Node>> entries) {
  Node n = Node::Mapping();
  for (auto& [k, v] : entries) n.Set(k, std::move(v));
  return n;
}

Node Seq(std::vector<Node> items) {
  Node n = Node::Sequence();
  for (auto& item : items) n.Append(std::move(item));
  return n;
}

Node S(std::string s) { return Node::String(std::move(s)); }

// Texts that a YAML 1.1 or 1.2 reader would take for something other than
// the text, or could not read back as written without quotes.
const std::vector<std::string>& TrickyTexts() {
  static const std::vector<std::string> texts = {
      "y",
      "Y",
      "yes",
      "Yes",
      "YES",
      "n",
      "N",
      "no",
      "No",
      "NO",
      "true",
      "True",
      "TRUE",
      "false",
      "False",
      "FALSE",
      "on",
      "On",
      "ON",
      "off",
      "Off",
      "OFF",
      "yEs",
      "oN",
      "tRUE",
      "nULL",
      "0x1F",
      "0X1F",
      "0B101",
      "0O17",
      "+_1",
      "-_1",
      "0_9",
      "1_0e5",
      "0o1_",
      ".5_5e3",
      "0o17",
      "017",
      "0b101",
      "1_000",
      "1:20",
      "190:20:30.15",
      "12",
      "-12",
      "+12",
      "0",
      "1.2",
      ".5",
      "+.5",
      "1e3",
      "1.0e+3",
      "-1.5",
      "1.",
      "1.2.3",
      "10.0.0.1",
      ".inf",
      "-.Inf",
      "+.INF",
      ".nan",
      ".NaN",
      "null",
      "Null",
      "NULL",
      "~",
      "",
      "2001-12-14",
      "2001-12-14t21:59:43.10-05:00",
      "2001-12-14 21:59:43.10 -5",
      "2001-12-15T02:59:43.1Z",
      " lead",
      "trail ",
      " both ",
      "\ttab",
      "tab\t",
      "-x",
      "- x",
      "-",
      "?x",
      "? x",
      ":x",
      ": x",
      ",x",
      "[x",
      "]x",
      "{x}",
      "#x",
      "&x",
      "*x",
      "!x",
      "|x",
      ">x",
      "'x",
      "\"x",
      "%x",
      "@x",
      "`x",
      "a: b",
      "a #b",
      "a:",
      "=",
      "<<",
      "---",
      "--- x",
      "...",
      "line1\nline2",
      "trailing newline\n",
      "\r",
      "cr\rlf\n",
      "ctrl\x01\x1f\x7f",
      "nul\0byte"s,
      "bell\a\b\f\v\x1b",
      "nel\u0085x",
      "ls\u2028ps\u2029",
      "bom\ufeff",
      "c1\u0080\u009f",
  };
  return texts;
}

// Texts that need no quotes; writing them plain keeps the output readable.
const std::vector<std::string>& PlainTexts() {
  static const std::vector<std::string> texts = {
      "hello",
      "hello world",
      "https://dex.example.com:5556",
      "a-b",
      "user@example.com",
      "(objectClass=person)",
      "/etc/dex/ldap.ca",
      "cn=admin,dc=example,dc=org",
      "SSO Username",
      "1abc",
      "yes please",
      "a=b",
      "x:y",
      "a#b",
      "~x",
      "unicode é ü 日本",
      "emoji 😀",
      "v1.2.3-rc1",
      "0.0.0.0:8080",
      "back\\slash",
      "quote\"in",
      "single'in",
      "a,b",
      "x[0]",
      "f(x)?",
  };
  return texts;
}

// The Debian Python (or the first python3 on PATH) when it has PyYAML.
std::string PythonWithYAML() {
  for (std::string python : {"/usr/bin/python3", "python3"}) {
    std::string cmd = python + " -c 'import yaml' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return python;
  }
  return "";
}

using tarvex::testing::TempDir;

// Reads yaml with PyYAML's safe loader (YAML 1.1) and returns the document
// as compact JSON, or with per_item, each item of the top-level sequence as
// one line of compact JSON.
std::string ReadWithPyYAML(const std::string& python, const std::string& yaml, bool per_item = false) {
  TempDir dir;
  auto in = dir.Path("in.yaml");
  auto out = dir.Path("out.json");
  std::ofstream(in, std::ios::binary) << yaml;
  std::string script =
      "import yaml,sys,json\n"
      "d = yaml.safe_load(sys.stdin)\n"
      "for x in (d if PER_ITEM else [d]):\n"
      "  sys.stdout.write(json.dumps(x, separators=(',',':'), ensure_ascii=True) + '\\n')\n";
  script.replace(script.find("PER_ITEM"), 8, per_item ? "True" : "False");
  auto py = dir.Path("read.py");
  std::ofstream(py) << script;
  std::string cmd = python + " " + py + " < " + in + " > " + out;
  if (std::system(cmd.c_str()) != 0) return "<python failed>";
  return tarvex::testing::ReadFile(out);
}

// Python's json writes every character outside ASCII as \uXXXX; so do we for
// the comparison.
std::string AsciiJSON(const Node& node) {
  std::string json = ToJSON(node, {.indent = 0, .escape_html = false});
  json.pop_back();
  std::string out;
  for (size_t i = 0; i < json.size();) {
    unsigned char c = static_cast<unsigned char>(json[i]);
    if (c == 0x7F) {
      out += "\\u007f";
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += json[i++];
      continue;
    }
    char32_t r;
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    r = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) r = (r << 6) | (static_cast<unsigned char>(json[i + k]) & 0x3F);
    i += len;
    auto hex = [&](unsigned v) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04x", v);
      out += buf;
    };
    if (r >= 0x10000) {
      r -= 0x10000;
      hex(0xD800 + (r >> 10));
      hex(0xDC00 + (r & 0x3FF));
    } else {
      hex(r);
    }
  }
  return out;
}

TEST(YAMLWriterTest, WritesBlockLayoutWithTwoBlankIndent) {
  Node doc = Map({
      {"name", S("x")},
      {"list", Seq({S("a"), Map({{"k", S("v")}, {"k2", Seq({Node::Int(1), Node::Int(2)})}}),
                    Seq({S("x"), S("z")}), Node::Sequence(), Node::Mapping()})},
      {"nested", Map({{"a", Map({{"b", Node::Null()}})}})},
      {"empty", S("")},
      {"emptyMap", Node::Mapping()},
      {"emptyList", Node::Sequence()},
      {"flags", Seq({Node::Bool(true), Node::Bool(false)})},
  });
  EXPECT_EQ(ToYAML(doc),
            "name: x\n"
            "list:\n"
            "- a\n"
            "- k: v\n"
            "  k2:\n"
            "  - 1\n"
            "  - 2\n"
            "- - x\n"
            "  - z\n"
            "- []\n"
            "- {}\n"
            "nested:\n"
            "  a:\n"
            "    b: null\n"
            "empty: \"\"\n"
            "emptyMap: {}\n"
            "emptyList: []\n"
            "flags:\n"
            "- true\n"
            "- false\n");
  EXPECT_EQ(ToYAML(Map({{"a", Map({{"l", Seq({S("x")})}})}}), {.indent_sequences = true}),
            "a:\n"
            "  l:\n"
            "    - x\n");
}

TEST(YAMLWriterTest, WritesTopLevelScalarsAndEmptyCollections) {
  EXPECT_EQ(ToYAML(Node::Null()), "null\n");
  EXPECT_EQ(ToYAML(Node::Mapping()), "{}\n");
  EXPECT_EQ(ToYAML(Node::Sequence()), "[]\n");
  EXPECT_EQ(ToYAML(S("yes")), "\"yes\"\n");
  EXPECT_EQ(ToYAML(Node::Int(-42)), "-42\n");
}

TEST(YAMLWriterTest, SortsKeysByByteOrderWhenAsked) {
  Node doc = Map({{"name", S("m")},
                  {"files", Seq({Map({{"b", S("")}, {"B", S("")}, {"a", S("")}})})},
                  {"behavior", S("create")},
                  {"clientSecret", S("s")},
                  {"clientID", S("i")}});
  EXPECT_EQ(ToYAML(doc, {.sort_keys = true}),
            "behavior: create\n"
            "clientID: i\n"
            "clientSecret: s\n"
            "files:\n"
            "- B: \"\"\n"
            "  a: \"\"\n"
            "  b: \"\"\n"
            "name: m\n");
  // Insertion order otherwise.
  EXPECT_EQ(ToYAML(Map({{"b", Node::Int(1)}, {"a", Node::Int(2)}})), "b: 1\na: 2\n");
}

TEST(YAMLWriterTest, WritesLongKeysInTheExplicitForm) {
  std::string key(1500, 'k');
  Node doc = Map({{key, S("v")}, {key + "m", Map({{"a", Node::Int(1)}})}, {key + "s", Seq({S("x")})}});
  std::string yaml = ToYAML(doc);
  EXPECT_EQ(yaml.substr(0, 2), "? ");
  auto back = ParseYAML(yaml);
  ASSERT_TRUE(back.ok()) << back.error().Message();
  EXPECT_EQ(*back, doc);
  std::string python = PythonWithYAML();
  if (python.empty()) GTEST_SKIP() << "python3 with the yaml module is not installed";
  EXPECT_EQ(ReadWithPyYAML(python, yaml), AsciiJSON(doc) + "\n");
}

TEST(YAMLWriterTest, WritesFloatsThatReadBackAsFloats) {
  struct Case {
    double v;
    std::string want;
  } cases[] = {
      {1.0, "1.0"},         {1.5, "1.5"},       {-0.25, "-0.25"},     {1e21, "1.0e+21"}, {1.5e-7, "1.5e-7"},
      {100000, "100000.0"}, {HUGE_VAL, ".inf"}, {-HUGE_VAL, "-.inf"}, {NAN, ".nan"},     {0.1, "0.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToYAML(Node::Float(c.v)), c.want + "\n") << c.v;
}

TEST(YAMLWriterTest, QuotesTrickyTextsAndLeavesOrdinaryOnesPlain) {
  for (const auto& t : TrickyTexts()) {
    EXPECT_TRUE(NeedsQuotes(t)) << "[" << t << "]";
    EXPECT_EQ(YAMLScalar(t).front(), '"') << "[" << t << "]";
  }
  for (const auto& t : PlainTexts()) EXPECT_EQ(YAMLScalar(t), t);
  EXPECT_EQ(YAMLScalar("a\nb\t\"c\\"), "\"a\\nb\\t\\\"c\\\\\"");
  EXPECT_EQ(YAMLScalar("nel\u0085ls\u2028"), "\"nel\\x85ls\\u2028\"");
  EXPECT_EQ(YAMLScalar("bad\xff"), "\"bad\\uFFFD\"");
}

// Every text as a value, as a key and as a sequence item.
Node TextDocument(const std::vector<std::string>& texts) {
  Node values = Node::Sequence();
  Node keys = Node::Mapping();
  for (size_t i = 0; i < texts.size(); ++i) {
    values.Append(S(texts[i]));
    keys.Set(texts[i], Node::Int(static_cast<int64_t>(i)));
  }
  return Map({{"values", values}, {"keys", keys}, {"pairs", Seq({Map({{"k", S("v")}, {"texts", values}})})}});
}

// Our reader resolves plain scalars as YAML 1.1 does, which takes for
// non-texts everything the YAML 1.2 core schema does and more.
TEST(YAMLWriterTest, TextsReadBackUnchangedWithOurReader) {
  for (const auto* texts : {&TrickyTexts(), &PlainTexts()}) {
    Node doc = TextDocument(*texts);
    std::string yaml = ToYAML(doc);
    auto read = ParseYAML(yaml);
    ASSERT_TRUE(read.ok()) << read.error().Message() << "\n" << yaml;
    const Node& back = *read;
    const auto& want = doc.Find("values")->Items();
    const auto& got = back.Find("values")->Items();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "[" << want[i].AsString() << "]";
    EXPECT_EQ(back, doc) << yaml;
  }
}

TEST(YAMLWriterTest, TextsAndTypesReadBackUnchangedWithPyYAML) {
  std::string python = PythonWithYAML();
  if (python.empty()) GTEST_SKIP() << "python3 with the yaml module is not installed";
  for (const auto* texts : {&TrickyTexts(), &PlainTexts()}) {
    Node doc = TextDocument(*texts);
    EXPECT_EQ(ReadWithPyYAML(python, ToYAML(doc)), AsciiJSON(doc) + "\n");
    // Each text as a key and a value, compared one by one so that a failure
    // names the text.
    Node pairs = Node::Sequence();
    for (const auto& t : *texts) pairs.Append(Map({{t, S(t)}}));
    std::istringstream lines(ReadWithPyYAML(python, ToYAML(pairs), true));
    for (const Node& pair : pairs.Items()) {
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line, AsciiJSON(pair)) << "[" << pair.Entries()[0].first << "]";
    }
  }
  Node typed = Map({{"int", Node::Int(-7)},
                    {"float", Node::Float(1.0)},
                    {"big", Node::Float(1e21)},
                    {"small", Node::Float(1.5e-7)},
                    {"bool", Node::Bool(true)},
                    {"null", Node::Null()},
                    {"map", Node::Mapping()},
                    {"seq", Node::Sequence()}});
  EXPECT_EQ(
      ReadWithPyYAML(python, ToYAML(typed)),
      "{\"int\":-7,\"float\":1.0,\"big\":1e+21,\"small\":1.5e-07,\"bool\":true,\"null\":null,\"map\":{},"
      "\"seq\":[]}\n");
}

}  // namespace
}  // namespace tarvex::encoding
