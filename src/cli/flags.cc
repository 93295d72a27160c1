#include "cli/flags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "util/duration.h"
#include "util/go_quote.h"

namespace tarvex::cli {
namespace {

// Go's strconv.ParseInt with base 0, as kubectl-family flags read numbers:
// an optional sign, then decimal, 0x hex, 0b binary, or 0o / 0 octal.
template <class Int>
util::Result<Int> ParseInt(const std::string& text) {
  auto fail = [&](const char* why) {
    return util::Errorf("strconv.ParseInt: parsing {}: {}", util::GoQuote(text), why);
  };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 1 && s[0] == '0') {
    char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
    base = prefix == 'x' ? 16 : prefix == 'b' ? 2 : 8;
    s.remove_prefix(prefix == 'x' || prefix == 'b' || prefix == 'o' ? 2 : 1);
  }
  unsigned long long magnitude = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, magnitude, base);
  if (s.empty() || s[0] == '-' || s[0] == '+' ||
      (ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != end)
    return fail("invalid syntax");
  using Limits = std::numeric_limits<Int>;
  auto max = static_cast<unsigned long long>(Limits::max());
  if (ec == std::errc::result_out_of_range || magnitude > max + (negative ? 1 : 0))
    return fail("value out of range");
  if (negative) return magnitude == max + 1 ? Limits::min() : static_cast<Int>(-static_cast<Int>(magnitude));
  return static_cast<Int>(magnitude);
}

class BoolValue : public Value {
 public:
  explicit BoolValue(bool* target) : target_(target) {}
  std::string String() const override { return *target_ ? "true" : "false"; }
  util::Status Set(const std::string& text) override {
    auto v = ParseBool(text);
    if (!v) return v.error();
    *target_ = *v;
    return util::Ok();
  }
  std::string Type() const override { return "bool"; }
  bool IsBool() const override { return true; }

 private:
  bool* target_;
};

class StringValue : public Value {
 public:
  explicit StringValue(std::string* target) : target_(target) {}
  std::string String() const override { return *target_; }
  util::Status Set(const std::string& text) override {
    *target_ = text;
    return util::Ok();
  }
  std::string Type() const override { return "string"; }

 private:
  std::string* target_;
};

template <class Int>
class IntValue : public Value {
 public:
  IntValue(Int* target, std::string type) : target_(target), type_(std::move(type)) {}
  std::string String() const override { return std::to_string(*target_); }
  util::Status Set(const std::string& text) override {
    auto v = ParseInt<Int>(text);
    if (!v) return v.error();
    *target_ = *v;
    return util::Ok();
  }
  std::string Type() const override { return type_; }

 private:
  Int* target_;
  std::string type_;
};

// A list value is one CSV record, as kubectl-family tools read it:
// "a,b", "\"a,b\",c" (a quoted field keeps its commas, "" is a quote).
util::Result<std::vector<std::string>> ReadCSVRecord(const std::string& text) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  auto fail = [](size_t column, const char* what) {
    return util::Errorf("parse error on line 1, column {}: {}", column, what);
  };
  size_t i = 0;
  for (;;) {
    std::string field;
    if (i < text.size() && text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) return fail(i + 1, "extraneous or missing \" in quoted-field");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      if (i < text.size() && text[i] != ',') return fail(i + 1, "extraneous or missing \" in quoted-field");
    } else {
      size_t comma = text.find(',', i);
      field = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      size_t quote = field.find('"');
      if (quote != std::string::npos) return fail(i + quote + 1, "bare \" in non-quoted-field");
      i += field.size();
    }
    fields.push_back(std::move(field));
    if (i >= text.size()) return fields;
    ++i;  // the comma
  }
}

std::string WriteCSVRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (i > 0) out += ",";
    bool quote = f == "\\." || f.find_first_of("\n\r\",") != std::string::npos ||
                 (!f.empty() && std::isspace(static_cast<unsigned char>(f[0])));
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += '"';
  }
  return out;
}

class StringSliceValue : public Value {
 public:
  explicit StringSliceValue(std::vector<std::string>* target) : target_(target) {}
  std::string String() const override { return "[" + WriteCSVRecord(*target_) + "]"; }
  // The first value given replaces the default; later ones add to it. An
  // empty value ("--name=") adds nothing, so it clears the default.
  util::Status Set(const std::string& text) override {
    auto fields = ReadCSVRecord(text);
    if (!fields) return fields.error();
    if (!changed_) target_->clear();
    changed_ = true;
    target_->insert(target_->end(), fields->begin(), fields->end());
    return util::Ok();
  }
  std::string Type() const override { return "stringSlice"; }
  bool IsList() const override { return true; }

 private:
  std::vector<std::string>* target_;
  bool changed_ = false;
};

class DurationValue : public Value {
 public:
  explicit DurationValue(std::chrono::nanoseconds* target) : target_(target) {}
  std::string String() const override { return util::FormatDuration(*target_); }
  util::Status Set(const std::string& text) override {
    auto d = util::ParseDuration(text);
    if (!d) return d.error();
    *target_ = *d;
    return util::Ok();
  }
  std::string Type() const override { return "duration"; }

 private:
  std::chrono::nanoseconds* target_;
};

// The word help shows after the flag name: a back-quoted word of the usage
// text, or a short form of the value's type.
std::pair<std::string, std::string> UnquoteUsage(const Flag& flag) {
  const std::string& usage = flag.usage;
  size_t open = usage.find('`');
  if (open != std::string::npos) {
    size_t close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = usage.substr(open + 1, close - open - 1);
      return {name, usage.substr(0, open) + name + usage.substr(close + 1)};
    }
  }
  std::string type = flag.value->Type();
  if (type == "bool")
    type = "";
  else if (type == "int64")
    type = "int";
  else if (type == "stringSlice")
    type = "strings";
  return {type, usage};
}

bool IsZeroDefault(const Flag& flag) {
  const std::string& d = flag.default_text;
  std::string type = flag.value->Type();
  if (type == "bool") return d == "false";
  if (type == "duration") return d == "0" || d == "0s";
  if (type == "int" || type == "int64") return d == "0";
  if (type == "string") return d.empty();
  if (flag.value->IsList()) return d == "[]";
  return d.empty() || d == "0" || d == "false" || d == "<nil>" || d == "[]";
}

}  // namespace

util::Result<bool> ParseBool(const std::string& text) {
  static const char* kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* t : kTrue)
    if (text == t) return true;
  for (const char* f : kFalse)
    if (text == f) return false;
  return util::Errorf("strconv.ParseBool: parsing {}: invalid syntax", util::GoQuote(text));
}

Flag& FlagSet::Add(std::unique_ptr<Value> owned, Value* value, const std::string& name,
                   const std::string& shorthand, const std::string& usage) {
  auto flag = std::make_unique<Flag>();
  flag->name = name;
  flag->shorthand = shorthand;
  flag->usage = usage;
  flag->value = owned ? owned.get() : value;
  flag->owned = std::move(owned);
  flag->default_text = flag->value->String();
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

void FlagSet::Bool(bool* target, const std::string& name, const std::string& shorthand,
                   const std::string& usage) {
  Add(std::make_unique<BoolValue>(target), nullptr, name, shorthand, usage);
}
void FlagSet::String(std::string* target, const std::string& name, const std::string& shorthand,
                     const std::string& usage) {
  Add(std::make_unique<StringValue>(target), nullptr, name, shorthand, usage);
}
void FlagSet::Int(int* target, const std::string& name, const std::string& shorthand,
                  const std::string& usage) {
  Add(std::make_unique<IntValue<int>>(target, "int"), nullptr, name, shorthand, usage);
}
void FlagSet::Int64(long long* target, const std::string& name, const std::string& shorthand,
                    const std::string& usage) {
  Add(std::make_unique<IntValue<long long>>(target, "int64"), nullptr, name, shorthand, usage);
}
void FlagSet::StringSlice(std::vector<std::string>* target, const std::string& name,
                          const std::string& shorthand, const std::string& usage) {
  Add(std::make_unique<StringSliceValue>(target), nullptr, name, shorthand, usage);
}
void FlagSet::Duration(std::chrono::nanoseconds* target, const std::string& name,
                       const std::string& shorthand, const std::string& usage) {
  Add(std::make_unique<DurationValue>(target), nullptr, name, shorthand, usage);
}
void FlagSet::Var(Value* value, const std::string& name, const std::string& shorthand,
                  const std::string& usage) {
  Add(nullptr, value, name, shorthand, usage);
}

void FlagSet::MarkHidden(const std::string& name) {
  if (Flag* f = Lookup(name)) f->hidden = true;
}
void FlagSet::MarkRequired(const std::string& name) {
  if (Flag* f = Lookup(name)) f->required = true;
}

Flag* FlagSet::Lookup(const std::string& name) {
  for (auto& f : flags_)
    if (f->name == name) return f.get();
  return nullptr;
}
const Flag* FlagSet::Lookup(const std::string& name) const {
  for (const auto& f : flags_)
    if (f->name == name) return f.get();
  return nullptr;
}
Flag* FlagSet::LookupShorthand(char shorthand) {
  for (auto& f : flags_)
    if (f->shorthand.size() == 1 && f->shorthand[0] == shorthand) return f.get();
  return nullptr;
}
bool FlagSet::Changed(const std::string& name) const {
  const Flag* f = Lookup(name);
  return f != nullptr && f->changed;
}
bool FlagSet::Empty() const {
  return std::none_of(flags_.begin(), flags_.end(), [](const auto& f) { return !f->hidden; });
}

std::string FlagUsages(const std::vector<const Flag*>& flags) {
  std::vector<std::pair<std::string, std::string>> lines;
  size_t maxlen = 0;
  for (const Flag* flag : flags) {
    if (flag->hidden) continue;
    std::string line =
        flag->shorthand.empty() ? "      --" + flag->name : "  -" + flag->shorthand + ", --" + flag->name;
    auto [varname, usage] = UnquoteUsage(*flag);
    if (!varname.empty()) line += " " + varname;
    if (!IsZeroDefault(*flag)) {
      if (flag->value->Type() == "string")
        usage += " (default " + util::GoQuote(flag->default_text) + ")";
      else
        usage += " (default " + flag->default_text + ")";
    }
    maxlen = std::max(maxlen, line.size());
    lines.emplace_back(std::move(line), std::move(usage));
  }
  std::string out;
  for (auto& [left, usage] : lines) {
    out += left + std::string(maxlen - left.size() + 3, ' ') + usage + "\n";
  }
  return out;
}

}  // namespace tarvex::cli
