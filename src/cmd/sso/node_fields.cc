#include "cmd/sso/node_fields.h"

namespace tarvex::cmd::sso {

using encoding::Node;

void SetText(Node& n, const std::string& key, const std::string& value) {
  if (!value.empty()) n.Set(key, Node::String(value));
}

void SetTexts(Node& n, const std::string& key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  Node& list = n.Set(key, Node::Sequence());
  for (const auto& v : values) list.Append(Node::String(v));
}

}  // namespace tarvex::cmd::sso
