/*
 * Parses label and field selector text into lists of requirements and tests JSON objects against
 * them. Label text goes through Lexer, which skips spaces between tokens, while field text is
 * split at commas and then at its operator. Both Matches methods need each requirement to hold, so
 * a selector with none matches any object. Field paths are resolved by Lookup and compared as text
 * through AsText.
 */
#include "kubeserver/label_selector.h"

#include <algorithm>
#include <cctype>

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

// A cursor over the selector text. It holds a view, so the text must outlive it. A failed Consume
// or Keyword takes no token, which lets Parse try one operator after another.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}
  void SkipSpace() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ >= s_.size();
  }
  char Peek() {
    SkipSpace();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  bool Consume(std::string_view tok) {
    SkipSpace();
    if (s_.substr(pos_, tok.size()) == tok) {
      pos_ += tok.size();
      return true;
    }
    return false;
  }
  // A key or value: letters, digits, '-', '_', '.', '/'.
  std::string Word() {
    // Gives an empty string when the next character cannot be part of a word; Parse turns that
    // into an error for a key.
    SkipSpace();
    size_t start = pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '/') {
        ++pos_;
      } else {
        break;
      }
    }
    return std::string(s_.substr(start, pos_ - start));
  }
  // "notin"/"in" only when followed by '('.
  bool Keyword(std::string_view kw) {
    SkipSpace();
    size_t save = pos_;
    if (s_.substr(pos_, kw.size()) != kw) return false;
    pos_ += kw.size();
    if (Peek() == '(') return true;
    // Peek may have skipped spaces too, so going back to the saved position undoes both moves.
    pos_ = save;
    return false;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

// Walks one object level per dot: for "metadata.name" the first part ends at index 8 and the next
// starts at 9. The result points into o, or is null when a part is absent or a value on the way is
// not an object.
const json::value* Lookup(const json::object& o, std::string_view path) {
  const json::object* cur = &o;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string_view part =
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    auto it = cur->find(part);
    if (it == cur->end()) return nullptr;
    if (dot == std::string_view::npos) return &it->value();
    if (!it->value().is_object()) return nullptr;
    cur = &it->value().get_object();
    start = dot + 1;
  }
}

// A missing value, and kinds not handled here such as null or an array, read as empty text, so
// "spec.nodeName=" matches an object without that field.
std::string AsText(const json::value* v) {
  if (v == nullptr) return "";
  if (v->is_string()) return std::string(v->get_string());
  if (v->is_bool()) return v->get_bool() ? "true" : "false";
  if (v->is_int64()) return std::to_string(v->get_int64());
  return "";
}

}  // namespace

util::Result<LabelSelector> LabelSelector::Parse(std::string_view text) {
  LabelSelector sel;
  Lexer lx(text);
  if (lx.AtEnd()) return sel;
  while (true) {
    Requirement r;
    bool negated = lx.Consume("!");
    r.key = lx.Word();
    if (r.key.empty())
      return util::Errorf("unable to parse requirement: invalid label selector \"{}\"", text);
    if (negated) {
      // No operator is read after a negated key, so "!k=b" fails at the comma check below.
      r.op = Op::kDoesNotExist;
    } else if (lx.Consume("==") || lx.Consume("=")) {
      // "==" is tried before "="; the other way round, "a==b" would read an empty value and stop
      // at "=b".
      r.op = Op::kEquals;
      r.values.push_back(lx.Word());
    } else if (lx.Consume("!=")) {
      r.op = Op::kNotEquals;
      r.values.push_back(lx.Word());
    } else if (lx.Keyword("notin")) {
      r.op = Op::kNotIn;
    } else if (lx.Keyword("in")) {
      r.op = Op::kIn;
    } else {
      r.op = Op::kExists;
    }
    if (r.op == Op::kIn || r.op == Op::kNotIn) {
      if (!lx.Consume("("))
        return util::Errorf("unable to parse requirement: invalid label selector \"{}\"", text);
      while (true) {
        std::string v = lx.Word();
        if (!v.empty()) r.values.push_back(v);
        if (lx.Consume(")")) break;
        if (!lx.Consume(",")) {
          return util::Errorf("unable to parse requirement: invalid label selector \"{}\"", text);
        }
      }
    }
    sel.requirements_.push_back(std::move(r));
    // The end is tested before the comma, so "a=b," goes round again, finds no key and is
    // rejected.
    if (lx.AtEnd()) break;
    if (!lx.Consume(","))
      return util::Errorf("unable to parse requirement: invalid label selector \"{}\"", text);
  }
  return sel;
}

bool LabelSelector::Matches(const json::object& labels) const {
  for (const auto& r : requirements_) {
    auto it = labels.find(r.key);
    bool has = it != labels.end() && it->value().is_string();
    std::string v = has ? std::string(it->value().get_string()) : "";
    // An absent key is never "in", which is why "missing!=x" and "missing notin (x)" both match.
    bool in = has && std::find(r.values.begin(), r.values.end(), v) != r.values.end();
    switch (r.op) {
      case Op::kEquals:
      case Op::kIn:
        if (!in) return false;
        break;
      case Op::kNotEquals:
      case Op::kNotIn:
        if (in) return false;
        break;
      case Op::kExists:
        if (!has) return false;
        break;
      case Op::kDoesNotExist:
        if (has) return false;
        break;
    }
  }
  return true;
}

util::Result<FieldSelector> FieldSelector::Parse(std::string_view text) {
  FieldSelector sel;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    std::string_view part =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    start = comma == std::string_view::npos ? text.size() : comma + 1;
    if (part.empty()) continue;
    Requirement r;
    // "!=" is looked for first because it also contains "=": "a!=b" would otherwise split into
    // path "a!" and value "b".
    size_t op = part.find("!=");
    size_t op_len = 2;
    r.equals = false;
    if (op == std::string_view::npos) {
      r.equals = true;
      op = part.find("==");
      if (op == std::string_view::npos) {
        op = part.find('=');
        op_len = 1;
      }
    }
    if (op == std::string_view::npos || op == 0) {
      return util::Errorf("invalid selector: '{}'; can't understand '{}'", text, part);
    }
    r.path = std::string(part.substr(0, op));
    r.value = std::string(part.substr(op + op_len));
    sel.requirements_.push_back(std::move(r));
  }
  return sel;
}

bool FieldSelector::Matches(const json::object& object) const {
  for (const auto& r : requirements_) {
    std::string v = AsText(Lookup(object, r.path));
    // The text must equal the value exactly when the operator is an equality; a mismatch between
    // the two fails the object.
    if ((v == r.value) != r.equals) return false;
  }
  return true;
}

// A "!=" on metadata.name pins nothing, and the first equality wins if there are several.
std::string FieldSelector::PinnedName() const {
  for (const auto& r : requirements_) {
    if (r.path == "metadata.name" && r.equals) return r.value;
  }
  return "";
}

}  // namespace tarvex::kubeserver
