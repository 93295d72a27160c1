#include "encoding/node.h"

#include <gtest/gtest.h>

namespace tarvex::encoding {
namespace {

TEST(NodeTest, SetKeepsInsertionOrderAndReplacesInPlace) {
  Node m = Node::Mapping();
  m.Set("b", Node::Int(1));
  m.Set("a", Node::Int(2));
  m.Set("b", Node::String("x"));
  ASSERT_EQ(m.Entries().size(), 2u);
  EXPECT_EQ(m.Entries()[0].first, "b");
  EXPECT_EQ(m.Entries()[0].second, Node::String("x"));
  EXPECT_EQ(m.Find("a")->AsInt(), 2);
  EXPECT_EQ(m.Find("c"), nullptr);
}

TEST(NodeTest, EqualityDistinguishesKindsAndEmptyFromNull) {
  EXPECT_NE(Node::Sequence(), Node::Null());
  EXPECT_NE(Node::Mapping(), Node::Sequence());
  EXPECT_NE(Node::Int(1), Node::Float(1));
  EXPECT_NE(Node::String(""), Node::Null());
  Node a = Node::Sequence();
  a.Append(Node::Bool(true));
  Node b = Node::Sequence();
  b.Append(Node::Bool(true));
  EXPECT_EQ(a, b);
  b.Append(Node::Null());
  EXPECT_NE(a, b);
}

TEST(NodeTest, BuildingOnNullMakesTheCollection) {
  Node seq;
  seq.Append(Node::Int(1));
  EXPECT_EQ(seq.kind(), Node::Kind::Sequence);
  Node map;
  map.Set("k", Node::Null());
  EXPECT_EQ(map.kind(), Node::Kind::Mapping);
}

TEST(NodeTest, LargeMappingsFindReplaceAndKeepOrder) {
  Node m = Node::Mapping();
  for (int i = 0; i < 1000; ++i) m.Set("k" + std::to_string(i), Node::Int(i));
  m.Set("k500", Node::String("again"));
  ASSERT_EQ(m.Entries().size(), 1000u);
  EXPECT_EQ(m.Entries()[500].first, "k500");
  EXPECT_EQ(*m.Find("k500"), Node::String("again"));
  EXPECT_EQ(m.Find("k999")->AsInt(), 999);
  EXPECT_EQ(m.Find("k1000"), nullptr);
  Node copy = m;
  copy.Set("k1", Node::Null());
  EXPECT_EQ(m.Find("k1")->AsInt(), 1);
  EXPECT_TRUE(copy.Find("k1")->IsNull());
}

TEST(NodeTest, FindSeesKeysRenamedThroughMutableEntries) {
  Node m = Node::Mapping();
  for (int i = 0; i < 40; ++i) m.Set("k" + std::to_string(i), Node::Int(i));
  auto& entries = m.MutableEntries();
  entries[3].first = "renamed";
  std::swap(entries[0], entries[39]);
  EXPECT_EQ(m.Find("k3"), nullptr);
  EXPECT_EQ(m.Find("renamed")->AsInt(), 3);
  m.Set("k0", Node::String("x"));
  EXPECT_EQ(m.Entries()[39], Node::Entry("k0", Node::String("x")));
  EXPECT_EQ(m.Find("k39")->AsInt(), 39);
  EXPECT_EQ(m.Find("renamed")->AsInt(), 3);
}

}  // namespace
}  // namespace tarvex::encoding
