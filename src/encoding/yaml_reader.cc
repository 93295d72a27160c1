#include "encoding/yaml_reader.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <optional>
#include <regex>
#include <unordered_map>
#include <vector>

#include "encoding/float_parse.h"
#include "encoding/json_writer.h"

namespace tarvex::encoding {
namespace {

bool ParseInteger(std::string text, Node& out) {
  static const std::regex int_re("[-+]?(0b[01_]+|0o[0-7_]+|0x[0-9a-fA-F_]+|[0-9][0-9_]*)");
  if (!std::regex_match(text, int_re)) return false;
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.erase(0, 1);
  std::erase(text, '_');
  int base = 10;
  if (text.size() > 1 && text[0] == '0') {
    switch (text[1]) {
      case 'b':
        base = 2, text.erase(0, 2);
        break;
      case 'o':
        base = 8, text.erase(0, 2);
        break;
      case 'x':
        base = 16, text.erase(0, 2);
        break;
      default:
        base = 8, text.erase(0, 1);
        break;
    }
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    out = Node::Int(magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                      : -static_cast<int64_t>(magnitude));
  } else {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    out = Node::Int(static_cast<int64_t>(magnitude));
  }
  return true;
}

bool ParseFloat(const std::string& text, Node& out) {
  static const std::regex float_re("[-+]?(\\.[0-9]+|[0-9][0-9_]*(\\.[0-9_]*)?)([eE][-+]?[0-9]+)?");
  static const std::regex inf_re("[-+]?\\.(inf|Inf|INF)");
  static const std::regex nan_re("\\.(nan|NaN|NAN)");
  if (std::regex_match(text, inf_re)) {
    out = Node::Float(text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    return true;
  }
  if (std::regex_match(text, nan_re)) {
    out = Node::Float(NAN);
    return true;
  }
  if (!std::regex_match(text, float_re)) return false;
  std::string digits = text;
  std::erase(digits, '_');
  if (digits[0] == '+') digits.erase(0, 1);
  double v = 0;
  if (!ParseDecimalFloat(digits, v)) return false;
  out = Node::Float(v);
  return true;
}

// True when a plain scalar cannot be anything but a text: no null, boolean
// or number starts with another character. Saves the matching for most
// keys and words.
bool SurelyText(const std::string& s) {
  if (s.empty()) return false;
  switch (s[0]) {
    case '~':
    case '+':
    case '-':
    case '.':
    case 'n':
    case 'N':
    case 'y':
    case 'Y':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case 'o':
    case 'O':
      return false;
    default:
      return !(s[0] >= '0' && s[0] <= '9');
  }
}

Node ResolvePlain(const std::string& s) {
  if (SurelyText(s)) return Node::String(s);
  static const std::regex null_re("~|null|Null|NULL|");
  static const std::regex true_re("y|Y|yes|Yes|YES|true|True|TRUE|on|On|ON");
  static const std::regex false_re("n|N|no|No|NO|false|False|FALSE|off|Off|OFF");
  if (std::regex_match(s, null_re)) return Node::Null();
  if (std::regex_match(s, true_re)) return Node::Bool(true);
  if (std::regex_match(s, false_re)) return Node::Bool(false);
  Node number;
  if (ParseInteger(s, number) || ParseFloat(s, number)) return number;
  return Node::String(s);
}

// A node as parsed, before aliases are expanded: aliases stay references to
// their anchor's node, so a document that repeats a subtree a billion times
// costs only its own size until the expansion, which is bounded.
struct RawNode {
  enum class Type { Scalar, Sequence, Mapping, Alias };
  RawNode(Type t, int l) : type(t), line(l) {}

  Type type;
  bool quoted = false;           // a scalar that is a text whatever it reads like
  std::string text;              // a scalar's text
  std::vector<size_t> children;  // items, or key and value in turn
  size_t target = 0;             // an alias's anchored node
  int line = 0;
};

// Limits on what aliases may expand to, as Go's YAML reader sets them: the
// share of nodes that come from aliases may fall from 99% in small documents
// to 10% in those of four million nodes.
constexpr size_t kAliasRatioRangeLow = 400000;
constexpr size_t kAliasRatioRangeHigh = 4000000;
constexpr int kMaxDepth = 10000;

double AllowedAliasRatio(size_t decoded) {
  if (decoded <= kAliasRatioRangeLow) return 0.99;
  if (decoded >= kAliasRatioRangeHigh) return 0.10;
  return 0.99 - 0.89 * (static_cast<double>(decoded - kAliasRatioRangeLow) /
                        static_cast<double>(kAliasRatioRangeHigh - kAliasRatioRangeLow));
}

util::Error LineError(int line, std::string_view message) {
  return util::Errorf("yaml: line {}: {}", line, message);
}

[[gnu::noinline]] util::Error DepthError(int line) {
  return LineError(line, fmt::format("exceeded max depth of {}", kMaxDepth));
}

[[gnu::noinline]] util::Error AliasingError() {
  return util::Error::New("yaml: document contains excessive aliasing");
}

// The parser's error in Go's words: the problem, at the line where the
// construct that failed began (where the parser names one) or else at the
// problem itself. Lines count from 1, also for the first line.
util::Error ParserError(const yaml_parser_t& parser, std::string_view text) {
  std::string message = parser.problem != nullptr ? parser.problem : "unknown problem parsing YAML content";
  size_t line = 0;
  if (parser.error == YAML_READER_ERROR) {
    // The reader knows only the byte offset.
    size_t end = std::min(parser.problem_offset, text.size());
    line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(end), '\n'));
  } else {
    line = parser.context != nullptr ? parser.context_mark.line : parser.problem_mark.line;
  }
  return LineError(static_cast<int>(line) + 1, message);
}

bool IsStringScalar(const yaml_event_t& e) {
  const char* tag = reinterpret_cast<const char*>(e.data.scalar.tag);
  if (tag != nullptr) return std::string_view(tag) == "!" || std::string_view(tag) == YAML_STR_TAG;
  return e.data.scalar.style != YAML_PLAIN_SCALAR_STYLE;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Parses the first document into nodes_; root_ is empty for a stream
  // without a document.
  util::Status ParseFirstDocument();

  util::Result<Node> Expand();

 private:
  util::Status Add(RawNode node, const char* anchor, bool complete);
  // A mapping with merge keys ("<<"), waiting for its merged values.
  struct Merge {
    size_t mapping;
    Node* out;
    std::vector<Node> sources;  // the expanded value of each merge key
  };

  util::Status Count(size_t index, int depth, int alias_depth);
  bool IsMergeKey(size_t key) const;
  util::Status FinishMerge(const Merge& merge);
  const std::string& KeyText(size_t key) const;

  std::string_view text_;
  yaml_parser_t parser_;
  std::vector<RawNode> nodes_;
  std::vector<size_t> open_;  // the collections being read, outermost first
  std::unordered_map<std::string, size_t> anchors_;
  std::vector<bool> complete_;
  std::optional<size_t> root_;
  size_t decoded_ = 0;
  size_t aliased_ = 0;
};

util::Status Parser::Add(RawNode node, const char* anchor, bool complete) {
  size_t index = nodes_.size();
  nodes_.push_back(std::move(node));
  complete_.push_back(complete);
  if (open_.empty()) {
    root_ = index;
  } else {
    nodes_[open_.back()].children.push_back(index);
  }
  // An anchor names its node from here on, even while that node is still
  // being read: an alias to it from inside is then caught as a cycle.
  if (anchor != nullptr) anchors_[anchor] = index;
  if (!complete) {
    if (open_.size() >= static_cast<size_t>(kMaxDepth)) {
      return DepthError(nodes_.back().line);
    }
    open_.push_back(index);
  }
  return util::Ok();
}

util::Status Parser::ParseFirstDocument() {
  while (true) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser_, &event)) return ParserError(parser_, text_);
    struct Deleter {
      yaml_event_t* e;
      ~Deleter() { yaml_event_delete(e); }
    } deleter{&event};
    int line = static_cast<int>(event.start_mark.line) + 1;
    switch (event.type) {
      case YAML_STREAM_END_EVENT:
      case YAML_DOCUMENT_END_EVENT:
        return util::Ok();
      case YAML_SCALAR_EVENT: {
        RawNode n(RawNode::Type::Scalar, line);
        n.text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        n.quoted = IsStringScalar(event);
        TARVEX_RETURN_IF_ERROR(
            Add(std::move(n), reinterpret_cast<const char*>(event.data.scalar.anchor), true));
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
        TARVEX_RETURN_IF_ERROR(Add(RawNode(RawNode::Type::Sequence, line),
                                   reinterpret_cast<const char*>(event.data.sequence_start.anchor), false));
        break;
      case YAML_MAPPING_START_EVENT:
        TARVEX_RETURN_IF_ERROR(Add(RawNode(RawNode::Type::Mapping, line),
                                   reinterpret_cast<const char*>(event.data.mapping_start.anchor), false));
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        complete_[open_.back()] = true;
        open_.pop_back();
        break;
      case YAML_ALIAS_EVENT: {
        std::string name = reinterpret_cast<const char*>(event.data.alias.anchor);
        auto it = anchors_.find(name);
        if (it == anchors_.end()) return LineError(line, fmt::format("unknown anchor '{}' referenced", name));
        if (!complete_[it->second])
          return LineError(line, fmt::format("anchor '{}' value contains itself", name));
        RawNode alias(RawNode::Type::Alias, line);
        alias.target = it->second;
        TARVEX_RETURN_IF_ERROR(Add(std::move(alias), nullptr, true));
        break;
      }
      default:
        break;
    }
  }
}

// Kept out of line: inlined, the scalar's temporaries would swell the frame
// of every level of the recursion below.
[[gnu::noinline]] void SetScalar(const RawNode& raw, Node& out) {
  out = raw.quoted ? Node::String(raw.text) : ResolvePlain(raw.text);
}

// A key is named by its text; a key that is an alias by its anchor's text,
// and one that is a collection by nothing.
const std::string& Parser::KeyText(size_t key) const {
  static const std::string kNone;
  while (nodes_[key].type == RawNode::Type::Alias) key = nodes_[key].target;
  return nodes_[key].type == RawNode::Type::Scalar ? nodes_[key].text : kNone;
}

util::Status Parser::Count(size_t index, int depth, int alias_depth) {
  if (depth > kMaxDepth) return DepthError(nodes_[index].line);
  ++decoded_;
  if (alias_depth > 0) ++aliased_;
  if (aliased_ > 100 && decoded_ > 1000 &&
      static_cast<double>(aliased_) / static_cast<double>(decoded_) > AllowedAliasRatio(decoded_)) {
    return AliasingError();
  }
  return util::Ok();
}

bool Parser::IsMergeKey(size_t key) const {
  const RawNode& raw = nodes_[key];
  return raw.type == RawNode::Type::Scalar && !raw.quoted && raw.text == "<<";
}

// The mapping with its merge keys applied, as Go's reader applies them: the
// entries of each merged mapping (or of each mapping in a merged sequence,
// the earlier first) take the merge key's place, unless the mapping gives
// that key itself or an earlier merge already did.
util::Status Parser::FinishMerge(const Merge& merge) {
  const RawNode& raw = nodes_[merge.mapping];
  Node& out = *merge.out;
  std::unordered_map<std::string, bool> own;
  for (size_t i = 0; i + 1 < raw.children.size(); i += 2) {
    if (!IsMergeKey(raw.children[i])) own[KeyText(raw.children[i])] = true;
  }
  Node merged = Node::Mapping();
  size_t source = 0;
  auto take = [&](const Node& from) {
    for (const auto& [key, value] : from.Entries()) {
      if (!own.count(key) && merged.Find(key) == nullptr) merged.Set(key, value);
    }
  };
  for (size_t i = 0; i + 1 < raw.children.size(); i += 2) {
    size_t key = raw.children[i];
    if (!IsMergeKey(key)) {
      const std::string& name = KeyText(key);
      if (merged.Find(name) == nullptr) merged.Set(name, std::move(*out.Find(name)));
      continue;
    }
    const Node& value = merge.sources[source++];
    bool ok = value.kind() == Node::Kind::Mapping || value.kind() == Node::Kind::Sequence;
    for (const auto& item : value.Items()) ok = ok && item.kind() == Node::Kind::Mapping;
    if (!ok) return LineError(nodes_[key].line, "map merge requires map or sequence of maps as the value");
    if (value.kind() == Node::Kind::Mapping) take(value);
    for (const auto& item : value.Items()) take(item);
  }
  merged.SetLine(raw.line);
  out = std::move(merged);
  return util::Ok();
}

util::Result<Node> Parser::Expand() {
  Node root;
  if (!root_) return root;
  // Depth first, in document order, without recursion: documents may nest
  // as deep as the limit, whatever the stack. A mapping with merge keys is
  // finished by a task of its own, after its values are complete.
  struct Task {
    size_t index;
    Node* out;
    int depth;
    int alias_depth;
    Merge* merge = nullptr;  // set on a mapping's finishing task
  };
  std::vector<Task> tasks{{*root_, &root, 1, 0}};
  std::deque<Merge> merges;  // stays where it is while tasks point into it
  std::vector<Node*> slots;
  while (!tasks.empty()) {
    Task task = tasks.back();
    tasks.pop_back();
    if (task.merge != nullptr) {
      TARVEX_RETURN_IF_ERROR(FinishMerge(*task.merge));
      continue;
    }
    TARVEX_RETURN_IF_ERROR(Count(task.index, task.depth, task.alias_depth));
    const RawNode* raw = &nodes_[task.index];
    if (raw->type == RawNode::Type::Alias) {
      // The alias and what it expands to both count, as Go counts them.
      task.index = raw->target;
      ++task.alias_depth;
      TARVEX_RETURN_IF_ERROR(Count(task.index, task.depth, task.alias_depth));
      raw = &nodes_[task.index];
    }
    Node& out = *task.out;
    slots.clear();
    switch (raw->type) {
      case RawNode::Type::Scalar:
      case RawNode::Type::Alias:
        SetScalar(*raw, out);
        break;
      case RawNode::Type::Sequence:
        out = Node::Sequence();
        for (size_t i = 0; i < raw->children.size(); ++i) out.Append(Node());
        for (Node& item : out.MutableItems()) slots.push_back(&item);
        break;
      case RawNode::Type::Mapping: {
        out = Node::Mapping();
        size_t merge_keys = 0;
        for (size_t i = 0; i + 1 < raw->children.size(); i += 2) {
          if (IsMergeKey(raw->children[i])) {
            ++merge_keys;
          } else {
            out.Set(KeyText(raw->children[i]), Node());
          }
        }
        Merge* merge = nullptr;
        if (merge_keys > 0) {
          merge = &merges.emplace_back(Merge{task.index, &out, std::vector<Node>(merge_keys)});
          tasks.push_back({task.index, &out, task.depth, task.alias_depth, merge});
        }
        // Taken once the mapping is complete, when its entries no longer
        // move; a key given twice has one slot, which the later value fills.
        size_t source = 0;
        for (size_t i = 0; i + 1 < raw->children.size(); i += 2) {
          slots.push_back(IsMergeKey(raw->children[i]) ? &merge->sources[source++]
                                                       : out.Find(KeyText(raw->children[i])));
        }
        break;
      }
    }
    out.SetLine(raw->line);
    const bool mapping = raw->type == RawNode::Type::Mapping;
    for (size_t i = slots.size(); i-- > 0;) {
      size_t child = mapping ? raw->children[2 * i + 1] : raw->children[i];
      tasks.push_back({child, slots[i], task.depth + 1, task.alias_depth});
    }
  }
  return root;
}

}  // namespace

util::Result<Node> ParseYAML(std::string_view text) {
  Parser parser(text);
  TARVEX_RETURN_IF_ERROR(parser.ParseFirstDocument());
  return parser.Expand();
}

util::Result<std::string> YAMLToJSON(std::string_view text) {
  TARVEX_ASSIGN_OR_RETURN(auto node, ParseYAML(text));
  std::string json = ToJSON(node, {.indent = 0, .escape_html = false});
  json.pop_back();
  return json;
}

}  // namespace tarvex::encoding
