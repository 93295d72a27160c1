#pragma once

// An ordered document tree: what the YAML and JSON writers print. Records
// build one of these in their field order; mappings keep insertion order.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex::encoding {

class Node {
 public:
  enum class Kind { Null, Bool, Int, Float, String, Sequence, Mapping };
  using Entry = std::pair<std::string, Node>;

  Node() = default;  // null
  static Node Null() { return Node(); }
  static Node Bool(bool v);
  static Node Int(int64_t v);
  static Node Float(double v);
  static Node String(std::string v);
  static Node Sequence();  // empty sequence (not null)
  static Node Mapping();   // empty mapping (not null)

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }

  bool AsBool() const { return b_; }
  int64_t AsInt() const { return i_; }
  double AsFloat() const { return f_; }
  const std::string& AsString() const { return s_; }

  // Sequence access. Appending to a null node makes it a sequence.
  Node& Append(Node item);
  const std::vector<Node>& Items() const { return items_; }
  std::vector<Node>& MutableItems() { return items_; }

  // Mapping access. Set replaces the value of an existing key in place; on a
  // null node it makes a mapping. Set and Find take constant time on large
  // mappings, so building one key by key stays linear.
  Node& Set(const std::string& key, Node value);
  const Node* Find(const std::string& key) const;
  Node* Find(const std::string& key);
  const std::vector<Entry>& Entries() const { return entries_; }
  // For reordering or renaming in place; the key index is rebuilt by the
  // next Set.
  std::vector<Entry>& MutableEntries() {
    index_.clear();
    return entries_;
  }

  // The 1-based line a reader found this node on, 0 for a built one.
  int Line() const { return line_; }
  void SetLine(int line) { line_ = line; }

  // Compares kind and content; lines do not count.
  bool operator==(const Node& other) const;

 private:
  Kind kind_ = Kind::Null;
  bool b_ = false;
  int64_t i_ = 0;
  double f_ = 0;
  std::string s_;
  std::vector<Node> items_;
  std::vector<Entry> entries_;
  // An open-addressing table of positions in entries_ (each plus one; 0 is a
  // free slot), at least twice as large as entries_, kept only for mappings
  // past a few keys, where a linear search would make building them
  // quadratic. Plain numbers, so copying a tree stays cheap.
  std::vector<uint32_t> index_;
  int line_ = 0;

  const Entry* FindEntry(const std::string& key) const;
  void BuildIndex();
  void IndexEntry(size_t position);
};

// A kind as Go names it in "cannot unmarshal <kind> into ..." errors: null,
// bool, number, string, array, object.
std::string_view KindName(Node::Kind kind);

}  // namespace tarvex::encoding
