#include "encoding/yaml_writer.h"

#include <algorithm>
#include <cmath>

#include "encoding/float_format.h"
#include "encoding/yaml_scalar.h"

namespace tarvex::encoding {
namespace {

std::string FloatText(double v) {
  if (std::isnan(v)) return ".nan";
  if (std::isinf(v)) return v > 0 ? ".inf" : "-.inf";
  std::string text = FormatFloatGo(v);
  // YAML 1.1 only takes a number with a "." for a float.
  if (text.find('.') == std::string::npos) {
    size_t e = text.find('e');
    if (e == std::string::npos) {
      text += ".0";
    } else {
      text.insert(e, ".0");
    }
  }
  return text;
}

std::string ScalarText(const Node& node) {
  switch (node.kind()) {
    case Node::Kind::Null:
      return "null";
    case Node::Kind::Bool:
      return node.AsBool() ? "true" : "false";
    case Node::Kind::Int:
      return std::to_string(node.AsInt());
    case Node::Kind::Float:
      return FloatText(node.AsFloat());
    case Node::Kind::String:
      return YAMLScalar(node.AsString());
    case Node::Kind::Sequence:
      return "[]";
    case Node::Kind::Mapping:
      return "{}";
  }
  return "null";
}

constexpr size_t kMaxSimpleKey = 1000;

bool IsBlock(const Node& node) {
  return (node.kind() == Node::Kind::Sequence && !node.Items().empty()) ||
         (node.kind() == Node::Kind::Mapping && !node.Entries().empty());
}

class Writer {
 public:
  explicit Writer(const YAMLOptions& options) : options_(options) {}

  // Writes a non-empty collection whose lines start at indent. When inline_first
  // is set, the first line's indent has been written already (after "- ").
  void Block(const Node& node, size_t indent, bool inline_first) {
    bool first = true;
    auto begin_line = [&] {
      if (!(first && inline_first)) out_.append(indent, ' ');
      first = false;
    };
    if (node.kind() == Node::Kind::Sequence) {
      for (const Node& item : node.Items()) {
        begin_line();
        out_ += "- ";
        if (IsBlock(item)) {
          Block(item, indent + 2, true);
        } else {
          out_ += ScalarText(item);
          out_ += '\n';
        }
      }
      return;
    }
    std::vector<const Node::Entry*> entries;
    entries.reserve(node.Entries().size());
    for (const auto& entry : node.Entries()) entries.push_back(&entry);
    if (options_.sort_keys) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const Node::Entry* a, const Node::Entry* b) { return a->first < b->first; });
    }
    for (const Node::Entry* entry : entries) {
      begin_line();
      std::string key = YAMLScalar(entry->first);
      bool explicit_key = key.size() > kMaxSimpleKey;
      if (explicit_key) {
        // Readers take at most 1024 characters for a simple key; a longer
        // one is written in the explicit "? key" / ": value" form.
        out_ += "? " + key + "\n";
        out_.append(indent, ' ');
      } else {
        out_ += key;
      }
      out_ += ':';
      const Node& value = entry->second;
      if (!IsBlock(value)) {
        out_ += ' ';
        out_ += ScalarText(value);
        out_ += '\n';
      } else if (value.kind() == Node::Kind::Mapping) {
        out_ += '\n';
        Block(value, indent + 2, false);
      } else {
        out_ += '\n';
        Block(value, options_.indent_sequences || explicit_key ? indent + 2 : indent, false);
      }
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  const YAMLOptions& options_;
  std::string out_;
};

}  // namespace

std::string ToYAML(const Node& node, const YAMLOptions& options) {
  if (!IsBlock(node)) return ScalarText(node) + "\n";
  Writer writer(options);
  writer.Block(node, 0, false);
  return writer.Take();
}

}  // namespace tarvex::encoding
