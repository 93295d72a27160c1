#include "cmd/manifest/values_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "encoding/yaml_writer.h"

namespace tarvex::cmd::manifest {
namespace {

using encoding::Node;

TEST(NaturalLessTest, OrdersDigitRunsByValueAndLettersBeforeOtherCharacters) {
  struct Case {
    std::string a, b;
  };
  // Each a sorts strictly before its b.
  Case cases[] = {
      {"a", "b"},
      {"A", "a"},  // by code among letters
      {"a", "ab"},
      {"", "a"},
      {"app2", "app10"},
      {"app9x", "app10"},
      {"v1.9", "v1.10"},
      {"x1", "x01"},  // equal value: the shorter run first
      {"x01", "x001"},
      {"x1b", "x01a"},  // the run decides before what follows it
      {"ab", "a-b"},    // a letter before a non-letter, though '-' < 'b' by code
      {"aZ", "a_"},
      {"ab", "a1"},    // a digit is a non-letter
      {"a-b", "a_b"},  // two non-letters by code
      {"a1", "a_"},
      {"n99999999999999999999999", "n100000000000000000000000"},  // longer than any integer
      {"databaseConnectionString", "databaseconnectionstring"},
      {"fh-frontdoor-service", "fh-tenant-service"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(naturalLess(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(naturalLess(c.b, c.a)) << c.b << " !< " << c.a;
  }
  for (const std::string s : {"", "a", "x10", "a-b"}) EXPECT_FALSE(naturalLess(s, s)) << s;
}

TEST(NaturalLessTest, IsAStrictWeakOrderOverMixedKeys) {
  std::vector<std::string> keys = {"b", "a10", "a2", "a-1", "a_1", "aB", "ab",
                                   "a", "A",   "1",  "01",  "10",  "_",  "a02"};
  std::sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return naturalLess(x, y); });
  EXPECT_THAT(keys, ::testing::ElementsAre("A", "a", "aB", "ab", "a-1", "a2", "a02", "a10", "a_1", "b", "1",
                                           "01", "10", "_"));
}

std::vector<extensions::ValuePath> paths(
    std::initializer_list<std::pair<std::vector<std::string>, Node>> list) {
  std::vector<extensions::ValuePath> out;
  for (const auto& [path, value] : list) out.push_back({value, path});
  return out;
}

TEST(ValuesTreeTest, MergesPathsIntoNestedMappingsWithSortedKeys) {
  Node tree = buildValuesTree(paths({
      {{"global", "applications", "apps", "tandrel", "enabled"}, Node::Bool(true)},
      {{"global", "userInputs", "sqlConnectionString"}, Node::String("c2VjcmV0")},
      {{"global", "applications", "apps", "platform", "enabled"}, Node::Bool(true)},
      {{"app10"}, Node::String("x")},
      {{"app9"}, Node::String("z")},
  }));
  EXPECT_EQ(encoding::ToYAML(tree),
            "app9: z\n"
            "app10: x\n"
            "global:\n"
            "  applications:\n"
            "    apps:\n"
            "      platform:\n"
            "        enabled: true\n"
            "      tandrel:\n"
            "        enabled: true\n"
            "  userInputs:\n"
            "    sqlConnectionString: c2VjcmV0\n");
}

TEST(ValuesTreeTest, LaterValuesReplaceEarlierOnesAndMappingsReplaceScalarsOnTheWay) {
  Node tree = buildValuesTree(paths({
      {{"a", "b"}, Node::String("first")},
      {{"a", "b"}, Node::String("second")},
      {{"s"}, Node::Bool(false)},
      {{"s", "t"}, Node::Bool(true)},
      {{}, Node::String("ignored")},
  }));
  EXPECT_EQ(encoding::ToYAML(tree), "a:\n  b: second\ns:\n  t: true\n");
  EXPECT_TRUE(buildValuesTree({}).Entries().empty());
}

}  // namespace
}  // namespace tarvex::cmd::manifest
