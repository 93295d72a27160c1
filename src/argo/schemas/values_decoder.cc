#include "argo/schemas/values_decoder.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>

#include "util/whole_part.h"

namespace tarvex::argo::schemas {
namespace {

using Kind = encoding::Node::Kind;

std::string tagOf(const encoding::Node& n) {
  switch (n.kind()) {
    case Kind::Null:
      return "!!null";
    case Kind::Bool:
      return "!!bool";
    case Kind::Int:
      return "!!int";
    case Kind::Float:
      return "!!float";
    case Kind::String:
      return "!!str";
    case Kind::Sequence:
      return "!!seq";
    case Kind::Mapping:
      return "!!map";
  }
  return "!!str";
}

// The scalar as its text; nothing for a sequence or mapping.
std::optional<std::string> scalarText(const encoding::Node& n) {
  switch (n.kind()) {
    case Kind::Bool:
      return std::string(n.AsBool() ? "true" : "false");
    case Kind::Int:
      return std::to_string(n.AsInt());
    case Kind::Float:
      return fmt::format("{}", n.AsFloat());
    case Kind::String:
      return n.AsString();
    default:
      return std::nullopt;
  }
}

}  // namespace

ValuesDecoder::ValuesDecoder(const encoding::Node& node, std::string path, encoding::Node* known)
    : node_(node),
      path_(std::move(path)),
      error_(std::make_shared<std::optional<util::Error>>()),
      known_(known) {}

ValuesDecoder ValuesDecoder::Listing(encoding::Node* keys) {
  return ValuesDecoder(empty(), "", std::make_shared<std::optional<util::Error>>(), keys, true);
}

const encoding::Node& ValuesDecoder::empty() {
  static const encoding::Node none;
  return none;
}

bool ValuesDecoder::listed(const char* key) {
  if (listing_) note(key, encoding::Node());
  return listing_;
}

void ValuesDecoder::note(const char* key, const encoding::Node& value) {
  if (known_ != nullptr) known_->Set(key, value);
}

std::string ValuesDecoder::pathOf(const char* key) const {
  return path_.empty() ? std::string(key) : path_ + "." + key;
}

const encoding::Node* ValuesDecoder::present(const char* key) const {
  if (failed() || node_.kind() != Kind::Mapping) return nullptr;
  const encoding::Node* n = node_.Find(key);
  if (n == nullptr || n->IsNull()) return nullptr;
  return n;
}

void ValuesDecoder::fail(const encoding::Node& value, const char* want, const std::string& at) {
  if (failed()) return;
  // The value itself is shown only where a boolean or a number was expected:
  // a text that stands where a mapping such as "secrets" or
  // "connectionStrings" belongs may be the connection string itself, and the
  // error reaches the user's terminal.
  const std::string_view w(want);
  std::optional<std::string> text = w == "bool" || w == "int" ? scalarText(value) : std::nullopt;
  std::string shown = text ? fmt::format("{} `{}`", tagOf(value), *text) : tagOf(value);
  *error_ = util::Errorf("yaml: unmarshal errors: cannot unmarshal {} into {} at {}", shown, want, at);
}

ValuesDecoder& ValuesDecoder::Text(const char* key, std::string& out) {
  if (listed(key)) return *this;
  const encoding::Node* n = present(key);
  if (n == nullptr) return *this;
  // Like the Go reader, any scalar reads as its text (a port as "8080").
  if (auto text = scalarText(*n)) {
    out = *text;
    note(key, *n);
  } else {
    fail(*n, "string", pathOf(key));
  }
  return *this;
}

ValuesDecoder& ValuesDecoder::Bool(const char* key, bool& out) {
  if (listed(key)) return *this;
  const encoding::Node* n = present(key);
  if (n == nullptr) return *this;
  if (n->kind() == Kind::Bool) {
    out = n->AsBool();
    note(key, *n);
  } else {
    fail(*n, "bool", pathOf(key));
  }
  return *this;
}

ValuesDecoder& ValuesDecoder::Int(const char* key, int64_t& out) {
  if (listed(key)) return *this;
  const encoding::Node* n = present(key);
  if (n == nullptr) return *this;
  if (n->kind() == Kind::Int) {
    out = n->AsInt();
    note(key, *n);
  } else if (n->kind() == Kind::Float && util::WholePart(n->AsFloat()) == n->AsFloat() &&
             std::fabs(n->AsFloat()) < 9.2e18) {
    out = static_cast<int64_t>(n->AsFloat());
    note(key, *n);
  } else {
    fail(*n, "int", pathOf(key));
  }
  return *this;
}

ValuesDecoder& ValuesDecoder::TextList(const char* key, std::vector<std::string>& out) {
  if (listed(key)) return *this;
  const encoding::Node* n = sequence(key);
  if (n == nullptr) return *this;
  std::vector<std::string> items;
  for (size_t i = 0; i < n->Items().size(); ++i) {
    const encoding::Node& item = n->Items()[i];
    if (item.IsNull()) {
      items.emplace_back();
    } else if (auto text = scalarText(item)) {
      items.push_back(*text);
    } else {
      fail(item, "string", pathOf(key) + "[" + std::to_string(i) + "]");
      return *this;
    }
  }
  out = std::move(items);
  note(key, *n);
  return *this;
}

const encoding::Node* ValuesDecoder::mapping(const char* key) {
  const encoding::Node* n = present(key);
  if (n == nullptr) return nullptr;
  if (n->kind() != Kind::Mapping) {
    fail(*n, "a mapping", pathOf(key));
    return nullptr;
  }
  return n;
}

const encoding::Node* ValuesDecoder::sequence(const char* key) {
  const encoding::Node* n = present(key);
  if (n == nullptr) return nullptr;
  if (n->kind() != Kind::Sequence) {
    fail(*n, "a sequence", pathOf(key));
    return nullptr;
  }
  return n;
}

}  // namespace tarvex::argo::schemas
