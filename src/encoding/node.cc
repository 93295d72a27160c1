#include "encoding/node.h"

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

Node& Node::Set(const std::string& key, Node value) {
  if (kind_ == Kind::Null) kind_ = Kind::Mapping;
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return entry.second;
    }
  }
  entries_.emplace_back(key, std::move(value));
  return entries_.back().second;
}

const Node* Node::Find(const std::string& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

Node* Node::Find(const std::string& key) {
  for (auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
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
