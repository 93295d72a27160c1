#include "encoding/node_fields.h"

namespace tarvex::encoding {

Node StringList(const std::vector<std::string>& items) {
  Node seq = Node::Sequence();
  for (const auto& item : items) seq.Append(Node::String(item));
  return seq;
}

void SetIfNotEmpty(Node& m, const std::string& key, const std::string& value) {
  if (!value.empty()) m.Set(key, Node::String(value));
}

void SetIfNotEmpty(Node& m, const std::string& key, const std::vector<std::string>& values) {
  if (!values.empty()) m.Set(key, StringList(values));
}

void SetIfTrue(Node& m, const std::string& key, bool value) {
  if (value) m.Set(key, Node::Bool(true));
}

void SetIfPresent(Node& m, const std::string& key, const std::optional<std::string>& value) {
  if (value.has_value()) m.Set(key, Node::String(*value));
}

}  // namespace tarvex::encoding
