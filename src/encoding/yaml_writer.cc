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

// ScalarText at the end of out; a string that needs no quotes goes in as it
// is, with no text of its own in between.
void AppendScalar(std::string& out, const Node& node) {
  if (node.kind() == Node::Kind::String) {
    AppendYAMLScalar(out, node.AsString());
  } else {
    out += ScalarText(node);
  }
}

constexpr size_t kMaxSimpleKey = 1000;

bool IsBlock(const Node& node) {
  return (node.kind() == Node::Kind::Sequence && !node.Items().empty()) ||
         (node.kind() == Node::Kind::Mapping && !node.Entries().empty());
}

class Writer {
 public:
  explicit Writer(const YAMLOptions& options) : options_(options) {}

  // Writes a non-empty collection and everything in it. Nested collections
  // wait on a list of their own rather than in recursive calls: the readers
  // allow trees 10,000 deep, more than a stack of calls is sure to hold.
  void Write(const Node& root) {
    stack_.clear();
    Push(root, 0, false);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      bool sequence = f.node->kind() == Node::Kind::Sequence;
      size_t count = sequence ? f.node->Items().size() : f.entries.size();
      if (f.next == count) {
        stack_.pop_back();
        continue;
      }
      size_t i = f.next++;
      // When inline_first is set, the first line's indent has been written
      // already (after "- ").
      if (!(f.next == 1 && f.inline_first)) out_.append(f.indent, ' ');
      if (sequence) {
        const Node& item = f.node->Items()[i];
        out_ += "- ";
        if (IsBlock(item)) {
          Push(item, f.indent + 2, true);
        } else {
          AppendScalar(out_, item);
          out_ += '\n';
        }
        continue;
      }
      const Node::Entry* entry = f.entries[i];
      size_t key_start = out_.size();
      AppendYAMLScalar(out_, entry->first);
      bool explicit_key = out_.size() - key_start > kMaxSimpleKey;
      if (explicit_key) {
        // Readers take at most 1024 characters for a simple key; a longer
        // one is written in the explicit "? key" / ": value" form.
        out_.insert(key_start, "? ");
        out_ += '\n';
        out_.append(f.indent, ' ');
      }
      out_ += ':';
      const Node& value = entry->second;
      if (!IsBlock(value)) {
        out_ += ' ';
        AppendScalar(out_, value);
        out_ += '\n';
      } else if (value.kind() == Node::Kind::Mapping) {
        out_ += '\n';
        Push(value, f.indent + 2, false);
      } else {
        out_ += '\n';
        Push(value, options_.indent_sequences || explicit_key ? f.indent + 2 : f.indent, false);
      }
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  // A collection being written: its lines start at indent.
  struct Frame {
    const Node* node;
    size_t indent;
    bool inline_first;
    size_t next = 0;                          // the next item or entry
    std::vector<const Node::Entry*> entries;  // a mapping's, in writing order
  };

  // Invalidates references into stack_.
  void Push(const Node& node, size_t indent, bool inline_first) {
    Frame frame{&node, indent, inline_first, 0, {}};
    if (node.kind() == Node::Kind::Mapping) {
      frame.entries.reserve(node.Entries().size());
      for (const auto& entry : node.Entries()) frame.entries.push_back(&entry);
      if (options_.sort_keys) {
        std::stable_sort(frame.entries.begin(), frame.entries.end(),
                         [](const Node::Entry* a, const Node::Entry* b) { return a->first < b->first; });
      }
    }
    stack_.push_back(std::move(frame));
  }

  const YAMLOptions& options_;
  std::string out_;
  std::vector<Frame> stack_;
};

}  // namespace

std::string ToYAML(const Node& node, const YAMLOptions& options) {
  if (!IsBlock(node)) return ScalarText(node) + "\n";
  Writer writer(options);
  writer.Write(node);
  return writer.Take();
}

}  // namespace tarvex::encoding
