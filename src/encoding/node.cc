#include "encoding/node.h"

#include <functional>

namespace tarvex::encoding {

Node Node::Bool(bool v) {
  Node n;
  n.kind_ = Kind::Bool;
  n.b_ = v;
  return n;
}

Node Node::Int(int64_t v) {
  Node n;
  n.kind_ = Kind::Int;
  n.i_ = v;
  return n;
}

Node Node::Float(double v) {
  Node n;
  n.kind_ = Kind::Float;
  n.f_ = v;
  return n;
}

Node Node::String(std::string v) {
  Node n;
  n.kind_ = Kind::String;
  n.s_ = std::move(v);
  return n;
}

Node Node::Sequence() {
  Node n;
  n.kind_ = Kind::Sequence;
  return n;
}

Node Node::Mapping() {
  Node n;
  n.kind_ = Kind::Mapping;
  return n;
}

Node& Node::Append(Node item) {
  // Appending to null makes a sequence, so a list can be built from nothing.
  if (kind_ == Kind::Null) kind_ = Kind::Sequence;
  items_.push_back(std::move(item));
  return items_.back();
}

namespace {

// Below this many keys a linear search is faster than hashing.
constexpr size_t kIndexFrom = 16;

size_t HashKey(const std::string& key) { return std::hash<std::string>{}(key); }

}  // namespace

void Node::IndexEntry(size_t position) {
  size_t mask = index_.size() - 1;
  for (size_t slot = HashKey(entries_[position].first) & mask;; slot = (slot + 1) & mask) {
    if (index_[slot] == 0) {
      index_[slot] = static_cast<uint32_t>(position + 1);
      return;
    }
    // Of keys given twice (possible after MutableEntries) the first one is
    // found, as the linear search finds it.
    if (entries_[index_[slot] - 1].first == entries_[position].first) return;
  }
}

void Node::BuildIndex() {
  size_t size = 2 * kIndexFrom;
  while (size < 2 * (entries_.size() + 1)) size *= 2;
  index_.assign(size, 0);
  for (size_t i = 0; i < entries_.size(); ++i) IndexEntry(i);
}

const Node::Entry* Node::FindEntry(const std::string& key) const {
  if (!index_.empty()) {
    size_t mask = index_.size() - 1;
    for (size_t slot = HashKey(key) & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
      const Entry& entry = entries_[index_[slot] - 1];
      if (entry.first == key) return &entry;
    }
    return nullptr;
  }
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry;
  }
  return nullptr;
}

Node& Node::Set(const std::string& key, Node value) {
  if (kind_ == Kind::Null) kind_ = Kind::Mapping;
  if (index_.empty() && entries_.size() >= kIndexFrom) BuildIndex();
  if (const Entry* found = FindEntry(key)) {
    Node& slot = entries_[static_cast<size_t>(found - entries_.data())].second;
    slot = std::move(value);
    return slot;
  }
  entries_.emplace_back(key, std::move(value));
  if (!index_.empty()) {
    if (2 * entries_.size() > index_.size()) {
      BuildIndex();
    } else {
      IndexEntry(entries_.size() - 1);
    }
  }
  return entries_.back().second;
}

const Node* Node::Find(const std::string& key) const {
  const Entry* found = FindEntry(key);
  return found == nullptr ? nullptr : &found->second;
}

Node* Node::Find(const std::string& key) {
  const Entry* found = FindEntry(key);
  return found == nullptr ? nullptr : &entries_[static_cast<size_t>(found - entries_.data())].second;
}

std::string_view KindName(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::Null:
      return "null";
    case Node::Kind::Bool:
      return "bool";
    case Node::Kind::Int:
    case Node::Kind::Float:
      return "number";
    case Node::Kind::String:
      return "string";
    case Node::Kind::Sequence:
      return "array";
    case Node::Kind::Mapping:
      return "object";
  }
  return "value";
}

bool Node::operator==(const Node& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return b_ == other.b_;
    case Kind::Int:
      return i_ == other.i_;
    case Kind::Float:
      return f_ == other.f_;
    case Kind::String:
      return s_ == other.s_;
    case Kind::Sequence:
      return items_ == other.items_;
    case Kind::Mapping:
      return entries_ == other.entries_;
  }
  return false;
}

}  // namespace tarvex::encoding
