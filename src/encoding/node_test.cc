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

}  // namespace
}  // namespace tarvex::encoding
