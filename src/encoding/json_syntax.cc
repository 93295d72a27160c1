#include "encoding/json_syntax.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "encoding/float_parse.h"
#include "encoding/utf8.h"
#include "util/go_quote.h"

namespace tarvex::encoding {
namespace {

namespace json = boost::json;

// A byte as Go's JSON scanner quotes it in messages: as the code point of
// that value, in single quotes.
std::string QuoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string rune;
  AppendRune(rune, c);
  std::string quoted = util::GoQuote(rune);
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kinds a decoder tells apart: an integer fits an int field where a
// fraction does not.
enum class DecodeKind { Null, Bool, Integer, Fraction, String, Array, Object };

DecodeKind KindOf(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null:
      return DecodeKind::Null;
    case json::kind::bool_:
      return DecodeKind::Bool;
    case json::kind::int64:
    case json::kind::uint64:
      return DecodeKind::Integer;
    case json::kind::double_:
      return DecodeKind::Fraction;
    case json::kind::string:
      return DecodeKind::String;
    case json::kind::array:
      return DecodeKind::Array;
    case json::kind::object:
      break;
  }
  return DecodeKind::Object;
}

void MergeInto(json::object& target, std::string_view key, json::value value);

// Go decodes every occurrence of a key in turn into the same target; one
// value has to stand for all of them here.
void MergeValue(json::value& earlier, json::value later) {
  DecodeKind was = KindOf(earlier);
  DecodeKind is = KindOf(later);
  if (was == DecodeKind::Object && is == DecodeKind::Object) {
    for (auto& member : later.get_object())
      MergeInto(earlier.get_object(), member.key(), std::move(member.value()));
    return;
  }
  if (was == is || was == DecodeKind::Null || is == DecodeKind::Null) {
    earlier = std::move(later);
    return;
  }
  // The kinds differ, so a decoder of one fixed type fails on one of them;
  // keep the earlier one, which it meets first, unless only the later one
  // fails an integer field (1 then 1.5).
  if (was == DecodeKind::Integer && is == DecodeKind::Fraction) earlier = std::move(later);
}

void MergeInto(json::object& target, std::string_view key, json::value value) {
  auto it = target.find(key);
  if (it == target.end()) {
    target.emplace(key, std::move(value));
  } else {
    MergeValue(it->value(), std::move(value));
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  util::Result<json::value> Parse();

 private:
  struct Frame {
    bool is_object;
    json::object object;
    json::array array;
    std::string key;
  };
  enum class Want { Value, ValueOrArrayEnd, KeyOrObjectEnd, Key, Colon, CommaOrEnd };

  bool AtEnd() const { return pos_ >= s_.size(); }
  void SkipSpace() {
    while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  util::Error ErrorAt(size_t at, const std::string& message) const;
  // "invalid character 'x' <context>" for the byte at pos_, or the end of
  // the input when there is none.
  util::Error Invalid(std::string_view context) const;
  util::Status String(std::string& out);
  util::Status Number(json::value& out);
  util::Status Literal(std::string_view word, json::value value, json::value& out);
  util::Status Scalar(json::value& out);

  std::string_view s_;
  size_t pos_ = 0;
  // The text of the string value being read, kept between values so that
  // each one does not allocate its own.
  std::string text_;
};

util::Error Parser::ErrorAt(size_t at, const std::string& message) const {
  int line = 1;
  int column = 1;
  for (size_t i = 0; i < at && i < s_.size(); ++i) {
    if (s_[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) {
      ++column;  // columns count characters, not the bytes after a lead byte
    }
  }
  return util::Errorf("syntax error at line {}, column {}: {}", line, column, message);
}

util::Error Parser::Invalid(std::string_view context) const {
  if (AtEnd()) return ErrorAt(pos_, "unexpected end of JSON input");
  return ErrorAt(
      pos_, fmt::format("invalid character {} {}", QuoteChar(static_cast<unsigned char>(s_[pos_])), context));
}

util::Status Parser::String(std::string& out) {
  ++pos_;  // the opening quote
  out.clear();
  while (true) {
    if (AtEnd()) return Invalid("");
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '"') {
      ++pos_;
      return util::Ok();
    }
    if (c < 0x20) return Invalid("in string literal");
    if (c >= 0x80) {
      size_t start = pos_;
      char32_t rune = NextRune(s_, pos_);
      if (rune == kReplacementRune && pos_ - start == 1) {
        AppendRune(out, kReplacementRune);
      } else {
        out.append(s_.substr(start, pos_ - start));
      }
      continue;
    }
    if (c != '\\') {
      // A run of plain ASCII goes in at once.
      size_t end = pos_ + 1;
      while (end < s_.size()) {
        auto b = static_cast<unsigned char>(s_[end]);
        if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
        ++end;
      }
      out.append(s_.substr(pos_, end - pos_));
      pos_ = end;
      continue;
    }
    ++pos_;
    if (AtEnd()) return Invalid("");
    char e = s_[pos_];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        ++pos_;
        continue;
      case 'b':
        out += '\b';
        ++pos_;
        continue;
      case 'f':
        out += '\f';
        ++pos_;
        continue;
      case 'n':
        out += '\n';
        ++pos_;
        continue;
      case 'r':
        out += '\r';
        ++pos_;
        continue;
      case 't':
        out += '\t';
        ++pos_;
        continue;
      case 'u':
        break;
      default:
        return Invalid("in string escape code");
    }
    auto hex4 = [&](size_t at, char32_t& rune) {
      rune = 0;
      for (size_t i = 0; i < 4; ++i) {
        int h = at + i < s_.size() ? HexValue(s_[at + i]) : -1;
        if (h < 0) return at + i;
        rune = rune * 16 + static_cast<char32_t>(h);
      }
      return std::string::npos;
    };
    char32_t rune = 0;
    size_t bad = hex4(pos_ + 1, rune);
    if (bad != std::string::npos) {
      pos_ = bad;
      return Invalid("in \\u hexadecimal character escape");
    }
    pos_ += 5;
    if (rune >= 0xD800 && rune <= 0xDFFF) {
      // A pair of escapes makes one code point; anything else in a
      // surrogate's place is U+FFFD, and what follows is read as it is.
      char32_t low = 0;
      if (rune < 0xDC00 && pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u' &&
          hex4(pos_ + 2, low) == std::string::npos && low >= 0xDC00 && low <= 0xDFFF) {
        rune = 0x10000 + ((rune - 0xD800) << 10) + (low - 0xDC00);
        pos_ += 6;
      } else {
        rune = kReplacementRune;
      }
    }
    AppendRune(out, rune);
  }
}

util::Status Parser::Number(json::value& out) {
  size_t start = pos_;
  bool integer = true;
  if (s_[pos_] == '-') {
    ++pos_;
    if (AtEnd() || !IsDigit(s_[pos_])) return Invalid("in numeric literal");
  }
  if (s_[pos_] == '0') {
    ++pos_;
  } else {
    while (!AtEnd() && IsDigit(s_[pos_])) ++pos_;
  }
  if (!AtEnd() && s_[pos_] == '.') {
    integer = false;
    ++pos_;
    if (AtEnd() || !IsDigit(s_[pos_])) return Invalid("after decimal point in numeric literal");
    while (!AtEnd() && IsDigit(s_[pos_])) ++pos_;
  }
  if (!AtEnd() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    integer = false;
    ++pos_;
    if (!AtEnd() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    if (AtEnd() || !IsDigit(s_[pos_])) return Invalid("in exponent of numeric literal");
    while (!AtEnd() && IsDigit(s_[pos_])) ++pos_;
  }
  const char* first = s_.data() + start;
  const char* last = s_.data() + pos_;
  if (integer) {
    int64_t i = 0;
    if (auto [p, ec] = std::from_chars(first, last, i); ec == std::errc() && p == last) {
      out = i;
      return util::Ok();
    }
    uint64_t u = 0;
    if (auto [p, ec] = std::from_chars(first, last, u); ec == std::errc() && p == last) {
      out = u;
      return util::Ok();
    }
  }
  double d = 0;
  if (!ParseDecimalFloat(std::string_view(first, last - first), d)) {
    // Beyond a double's range: Go's decoders refuse it where they meet it.
    d = first[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  out = d;
  return util::Ok();
}

util::Status Parser::Literal(std::string_view word, json::value value, json::value& out) {
  for (size_t i = 0; i < word.size(); ++i, ++pos_) {
    if (AtEnd() || s_[pos_] != word[i]) {
      if (i == 0) return Invalid("looking for beginning of value");
      return Invalid(
          fmt::format("in literal {} (expecting {})", word, QuoteChar(static_cast<unsigned char>(word[i]))));
    }
  }
  out = std::move(value);
  return util::Ok();
}

util::Status Parser::Scalar(json::value& out) {
  char c = s_[pos_];
  if (c == '"') {
    TARVEX_RETURN_IF_ERROR(String(text_));
    out = json::string(text_);
    return util::Ok();
  }
  if (c == '-' || IsDigit(c)) return Number(out);
  if (c == 't') return Literal("true", true, out);
  if (c == 'f') return Literal("false", false, out);
  if (c == 'n') return Literal("null", nullptr, out);
  return Invalid("looking for beginning of value");
}

util::Result<json::value> Parser::Parse() {
  std::vector<Frame> stack;
  Want want = Want::Value;
  while (true) {
    SkipSpace();
    json::value done;
    bool have = false;
    switch (want) {
      case Want::Value:
      case Want::ValueOrArrayEnd: {
        if (AtEnd()) return Invalid("");
        char c = s_[pos_];
        if (want == Want::ValueOrArrayEnd && c == ']') {
          ++pos_;
          done = std::move(stack.back().array);
          stack.pop_back();
          have = true;
          break;
        }
        if (c == '{' || c == '[') {
          if (stack.size() >= static_cast<size_t>(kMaxJSONDepth)) {
            return ErrorAt(pos_, fmt::format("exceeded max depth of {}", kMaxJSONDepth));
          }
          ++pos_;
          stack.push_back(Frame{c == '{', {}, {}, {}});
          want = c == '{' ? Want::KeyOrObjectEnd : Want::ValueOrArrayEnd;
          continue;
        }
        TARVEX_RETURN_IF_ERROR(Scalar(done));
        have = true;
        break;
      }
      case Want::KeyOrObjectEnd:
      case Want::Key:
        if (want == Want::KeyOrObjectEnd && !AtEnd() && s_[pos_] == '}') {
          ++pos_;
          done = std::move(stack.back().object);
          stack.pop_back();
          have = true;
          break;
        }
        if (AtEnd() || s_[pos_] != '"') return Invalid("looking for beginning of object key string");
        TARVEX_RETURN_IF_ERROR(String(stack.back().key));
        want = Want::Colon;
        continue;
      case Want::Colon:
        if (AtEnd() || s_[pos_] != ':') return Invalid("after object key");
        ++pos_;
        want = Want::Value;
        continue;
      case Want::CommaOrEnd: {
        Frame& top = stack.back();
        char end = top.is_object ? '}' : ']';
        if (!AtEnd() && s_[pos_] == ',') {
          ++pos_;
          want = top.is_object ? Want::Key : Want::Value;
          continue;
        }
        if (AtEnd() || s_[pos_] != end) {
          return Invalid(top.is_object ? "after object key:value pair" : "after array element");
        }
        ++pos_;
        if (top.is_object) {
          done = std::move(top.object);
        } else {
          done = std::move(top.array);
        }
        stack.pop_back();
        have = true;
        break;
      }
    }
    if (!have) continue;
    if (stack.empty()) {
      SkipSpace();
      if (!AtEnd()) return Invalid("after top-level value");
      return done;
    }
    Frame& top = stack.back();
    if (top.is_object) {
      MergeInto(top.object, top.key, std::move(done));
    } else {
      top.array.push_back(std::move(done));
    }
    want = Want::CommaOrEnd;
  }
}

}  // namespace

util::Result<json::value> ParseJSONValue(std::string_view text) { return Parser(text).Parse(); }

}  // namespace tarvex::encoding
