/*
 * Pins down what the YAML reader accepts, what it refuses and how it words its errors, using short
 * literal texts and a few generated ones. Results are checked in two ways: ParseYAML gives a tree
 * to compare with hand-built nodes, while YAMLToJSON gives one string that shows nesting, scalar
 * types and key order at once. Two tests also send a tree through ToYAML and back, which ties the
 * reader to the writer's quoting and layout. No state is shared between tests, and a result is
 * checked with ok() before its value or error is used.
 */
#include "encoding/yaml_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "encoding/yaml_writer.h"

namespace tarvex::encoding {
namespace {

// Some values need working out: 017 is octal, 1*8+7 = 15, and 1_0.2_5e1 is 10.25 times 10, or
// 102.5. Twenty nines exceed any 64-bit integer, so that text falls through to Float.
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
      // As strconv.ParseFloat: too small for a double is zero, too large is no number.
      {"1e-400", Node::Float(0)},
      {"1e400", Node::String("1e400")},
      {"1_0.2_5e1", Node::Float(102.5)},
  };
  for (const auto& c : cases) {
    // Each text becomes the value of a key, so the empty case tests a key with nothing after it,
    // not a text without a document.
    auto got = ParseYAML("v: " + c.text + "\n");
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(*got->Find("v"), c.want) << c.text;
  }
}

TEST(YAMLReaderTest, ReadsBackWhatTheWriterWrites) {
  Node doc = Node::Mapping();
  Node texts = Node::Sequence();
  // Most of these would change if written bare: "yes" would return as a Bool, "0x1F" as 31, "#x"
  // as a comment, and " lead" without its blank. "plain text" covers the unquoted path.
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
  // An empty mapping is written inline as {}; a key with nothing after it would read back as null.
  doc.Set("empty", Node::Mapping());
  auto got = ParseYAML(ToYAML(doc));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, doc) << ToYAML(doc);
}

TEST(YAMLReaderTest, AcceptsDocumentMarkerCommentsAndJSON) {
  // The colon in h:636 has no blank after it, so it belongs to the text and starts no nested
  // mapping.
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

TEST(YAMLReaderTest, RefusesWhatAYAMLReaderRefuses) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"type: ldap\nname: \"LDAP\nid: x\nhost: h\n", "yaml: line 2: found unexpected end of stream"},
      {"type: ldap\nname: LDAP\ngarbage\nid: x\n", "yaml: line 3: could not find expected ':'"},
      {"a: b\nc: [unclosed\n", "yaml: line 2: did not find expected ',' or ']'"},
      {"name: ok\nbad: \xff\xfe\n", "yaml: line 2: invalid leading UTF-8 octet"},
      {"name: \x01\n", "yaml: line 1: control characters are not allowed"},
      {"a: 1\n b: 2\n", "yaml: line 2: mapping values are not allowed in this context"},
      {"a: *nowhere\n", "yaml: line 1: unknown anchor 'nowhere' referenced"},
  };
  // The whole message is compared, so wording and line number are both fixed. For the unclosed
  // quote the line is 2, where the quote opens, not the end of the input.
  for (const auto& c : cases) {
    auto got = ParseYAML(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want) << c.text;
  }
}

TEST(YAMLReaderTest, RefusesAliasesThatContainThemselves) {
  // Expanding any of these would never end. The last one closes the loop through an inner anchor:
  // x holds y, which holds x again.
  for (std::string text : {"a: &a [*a]\n", "&a {b: *a}\n", "type: ldap\nconfig: &c\n  host: h\n  self: *c\n",
                           "a: &x\n  - &y [*x]\n"}) {
    auto got = ParseYAML(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_NE(got.error().Message().find("value contains itself"), std::string::npos)
        << got.error().Message();
  }
}

// An alias takes the latest anchor of its name before it, so the list gives 2,2,3,3; binding names
// after the whole text was read would give 3 throughout.
TEST(YAMLReaderTest, ExpandsAliasesAndLaterAnchorsOfTheSameName) {
  auto got = YAMLToJSON("base: &b {x: 1}\ncopy: *b\nlist: [&n 2, *n, &n 3, *n]\n");
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, R"({"base":{"x":1},"copy":{"x":1},"list":[2,2,3,3]})");
}

TEST(YAMLReaderTest, AppliesMergeKeysAsGoDoes) {
  struct Case {
    std::string yaml;
    std::string want;
  } cases[] = {
      {"base: &b {host: h, port: 1}\nx:\n  name: web\n  <<: *b\n  port: 2\n",
       R"({"base":{"host":"h","port":1},"x":{"name":"web","host":"h","port":2}})"},
      // Of merged mappings the earlier wins; the mapping's own keys win over both.
      {"a: &a {k: 1, a: 1}\nb: &b {k: 2, b: 2}\nx: {<<: [*a, *b], b: 3}\n",
       R"({"a":{"k":1,"a":1},"b":{"k":2,"b":2},"x":{"k":1,"a":1,"b":3}})"},
      {"x:\n  <<: {inline: true}\n", R"({"x":{"inline":true}})"},
      // Merged mappings may merge in turn.
      {"a: &a {k: 1}\nb: &b {<<: *a, j: 2}\nx: {<<: *b}\n",
       R"({"a":{"k":1},"b":{"k":1,"j":2},"x":{"k":1,"j":2}})"},
      // A quoted "<<" is an ordinary key.
      {"x: {\"<<\": {k: 1}}\n", R"({"x":{"<<":{"k":1}}})"},
  };
  // Comparing JSON text also fixes key order: merged keys stand where "<<" stood, so the first
  // case gives name, host, port, with port holding the mapping's own 2.
  for (const auto& c : cases) {
    auto got = YAMLToJSON(c.yaml);
    ASSERT_TRUE(got.ok()) << c.yaml << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.yaml;
  }
  for (std::string bad : {"x:\n  <<: 1\n", "x:\n  <<: [{a: 1}, 2]\n", "s: &s [1]\nx:\n  <<: *s\n"}) {
    auto got = ParseYAML(bad);
    ASSERT_FALSE(got.ok()) << bad;
    // The search starts at 6 to pass the ": " after "yaml" and stop at the one after the line
    // number, so the check holds whatever line is reported.
    EXPECT_EQ(got.error().Message().substr(got.error().Message().find(": ", 6)),
              ": map merge requires map or sequence of maps as the value")
        << bad;
  }
}

TEST(YAMLReaderTest, RefusesExcessiveAliasingFast) {
  // Nine levels of nine aliases each: a billion leaves from 324 bytes.
  std::string text = "a: &a [\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\"]\n";
  std::string prev = "a";
  // Each level multiplies the leaves by nine: b stands for 81, and i for 9^9 = 387,420,489. The
  // refusal has to come before expansion, or the test would exhaust memory.
  for (char level = 'b'; level <= 'i'; ++level) {
    std::string name(1, level);
    text += name + ": &" + name + " [";
    for (int i = 0; i < 9; ++i) text += (i ? ",*" : "*") + prev;
    text += "]\n";
    prev = name;
  }
  auto got = ParseYAML(text);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "yaml: document contains excessive aliasing");
}

TEST(YAMLReaderTest, AllowsModerateReuseOfAnAnchor) {
  std::string text = "base: &b {a: 1, b: 2, c: 3}\nitems:\n";
  for (int i = 0; i < 300; ++i) text += "  - *b\n";
  auto got = ParseYAML(text);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->Find("items")->Items().size(), 300u);
}

TEST(YAMLReaderTest, RefusesNestingBeyondTheDepthLimit) {
  auto deep = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // Each level prints just its two brackets, with no commas, hence 2 * 9999 characters.
  auto json = YAMLToJSON(deep(9999));
  ASSERT_TRUE(json.ok()) << json.error().Message();
  EXPECT_EQ(json->size(), 2 * 9999u);
  // What the reader allows, the writers print and the reader reads back.
  auto tree = ParseYAML("a: " + deep(9990));
  ASSERT_TRUE(tree.ok()) << tree.error().Message();
  auto back = ParseYAML(ToYAML(*tree));
  ASSERT_TRUE(back.ok()) << back.error().Message();
  EXPECT_EQ(*back, *tree);
  auto got = ParseYAML(deep(10001));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "yaml: line 1: exceeded max depth of 10000");
  // An alias can put a deep anchor deeper still.
  got =
      ParseYAML("a: &a " + deep(9990) + "\nb: " + std::string(20, '[') + "*a" + std::string(20, ']') + "\n");
  ASSERT_FALSE(got.ok());
  // Depth counts after expansion: 1 for the mapping, 20 for the brackets and 9990 for the anchor
  // make 10011. The line reported is that of the anchored value, not of the alias.
  EXPECT_EQ(got.error().Message(), "yaml: line 1: exceeded max depth of 10000");
}

TEST(YAMLReaderTest, ReadsLargeMappingsInLinearTime) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "key" + std::to_string(i) + ": v\n";
  // A repeated key replaces the value but keeps the first position, so the count stays 200000 and
  // index 7 holds "last". Scanning all earlier keys for each new one would take about 20 billion
  // comparisons.
  text += "key7: last\n";
  auto got = ParseYAML(text);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  ASSERT_EQ(got->Entries().size(), 200000u);
  EXPECT_EQ(got->Entries()[7], Node::Entry("key7", Node::String("last")));
  EXPECT_EQ(got->Entries()[199999].first, "key199999");
}

TEST(YAMLReaderTest, KeepsTheLineOfEachNode) {
  auto got = ParseYAML("# c\na: 1\nb:\n  - x\n  - y\n");
  ASSERT_TRUE(got.ok());
  // Lines count from 1 and include the comment line.
  EXPECT_EQ(got->Find("a")->Line(), 2);
  EXPECT_EQ(got->Find("b")->Items()[1].Line(), 5);
}

TEST(YAMLReaderTest, ReadsOnlyTheFirstDocument) {
  // The second document is broken on purpose: success shows that the reader stops before parsing
  // it.
  auto got = YAMLToJSON("a: 1\n---\nb: [\n");
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, R"({"a":1})");
}

}  // namespace
}  // namespace tarvex::encoding
