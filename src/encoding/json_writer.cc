#include "encoding/json_writer.h"

#include <string_view>

#include "encoding/float_format.h"
#include "encoding/utf8.h"

namespace tarvex::encoding {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, char32_t rune) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(rune >> shift) & 0xF];
}

// Escapes as Go's encoding/json does: the short forms for the usual control
// characters, \u00XX for the rest, U+2028 and U+2029 always (JavaScript reads
// them as line ends), and invalid UTF-8 replaced by U+FFFD.
void AppendString(std::string& out, std::string_view text, bool escape_html) {
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      ++pos;
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || (escape_html && (c == '<' || c == '>' || c == '&'))) {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      continue;
    }
    size_t start = pos;
    char32_t rune = NextRune(text, pos);
    if (rune == kReplacementRune && pos - start == 1) {
      out += "\\ufffd";
    } else if (rune == 0x2028 || rune == 0x2029) {
      AppendUnicodeEscape(out, rune);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
}

class Writer {
 public:
  explicit Writer(const JSONOptions& options) : options_(options) {}

  void Write(const Node& node, int depth) {
    switch (node.kind()) {
      case Node::Kind::Null:
        out_ += "null";
        break;
      case Node::Kind::Bool:
        out_ += node.AsBool() ? "true" : "false";
        break;
      case Node::Kind::Int:
        out_ += std::to_string(node.AsInt());
        break;
      case Node::Kind::Float: {
        // JSON has no form for infinities and NaN; null is what a reader can take.
        std::string text = FormatFloatGo(node.AsFloat());
        out_ += text.empty() ? "null" : text;
        break;
      }
      case Node::Kind::String:
        AppendString(out_, node.AsString(), options_.escape_html);
        break;
      case Node::Kind::Sequence: {
        const auto& items = node.Items();
        if (items.empty()) {
          out_ += "[]";
          break;
        }
        out_ += '[';
        for (size_t i = 0; i < items.size(); ++i) {
          if (i > 0) out_ += ',';
          NewLine(depth + 1);
          Write(items[i], depth + 1);
        }
        NewLine(depth);
        out_ += ']';
        break;
      }
      case Node::Kind::Mapping: {
        const auto& entries = node.Entries();
        if (entries.empty()) {
          out_ += "{}";
          break;
        }
        out_ += '{';
        for (size_t i = 0; i < entries.size(); ++i) {
          if (i > 0) out_ += ',';
          NewLine(depth + 1);
          AppendString(out_, entries[i].first, options_.escape_html);
          out_ += options_.indent > 0 ? ": " : ":";
          Write(entries[i].second, depth + 1);
        }
        NewLine(depth);
        out_ += '}';
        break;
      }
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  void NewLine(int depth) {
    if (options_.indent <= 0) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(depth) * static_cast<size_t>(options_.indent), ' ');
  }

  const JSONOptions& options_;
  std::string out_;
};

}  // namespace

std::string ToJSON(const Node& node, const JSONOptions& options) {
  Writer writer(options);
  writer.Write(node, 0);
  std::string out = writer.Take();
  out += '\n';
  return out;
}

}  // namespace tarvex::encoding
