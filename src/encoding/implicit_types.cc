// A hand-written matcher for the implicit scalar types of YAML 1.1 (as its
// type repository defines them) and of the YAML 1.2 core schema. It does the
// work of one large regular expression, whose compilation alone would cost
// more than the rest of a short command.

#include "encoding/implicit_types.h"

#include <array>
#include <string>

namespace tarvex::encoding {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

template <class Pred>
bool AllOf(std::string_view s, Pred pred) {
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

template <class Pred>
size_t Span(std::string_view s, size_t i, Pred pred) {
  while (i < s.size() && pred(s[i])) ++i;
  return i;
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (s == w) return true;
  return false;
}

// (:[0-5]?[0-9])+ starting at i; returns the end or npos.
size_t SexagesimalGroups(std::string_view s, size_t i) {
  size_t groups = 0;
  while (i < s.size() && s[i] == ':') {
    size_t start = ++i;
    i = Span(s, i, IsDigit);
    size_t n = i - start;
    if (n == 0 || n > 2 || (n == 2 && s[start] > '5')) return std::string_view::npos;
    ++groups;
  }
  return groups > 0 ? i : std::string_view::npos;
}

// An optional exponent from i: [eE] then sign (required when sign_required)
// then digits. Returns the end or npos when an exponent starts but is bad.
size_t Exponent(std::string_view s, size_t i, bool sign_required) {
  if (i >= s.size() || (s[i] != 'e' && s[i] != 'E')) return i;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  else if (sign_required)
    return std::string_view::npos;
  size_t start = i;
  i = Span(s, i, IsDigit);
  return i > start ? i : std::string_view::npos;
}

// Integers and floats, after an optional sign.
bool IsNumber(std::string_view r) {
  if (r.empty()) return false;
  auto is_digit_or_underscore = [](char c) { return IsDigit(c) || c == '_'; };
  // Integers of YAML 1.1 and 1.2.
  if (r == "0") return true;
  if (r.size() > 2 && r[0] == '0' && r[1] == 'b' &&
      AllOf(r.substr(2), [](char c) { return c == '0' || c == '1' || c == '_'; }))
    return true;
  if (r.size() > 2 && r[0] == '0' && r[1] == 'x' &&
      AllOf(r.substr(2), [](char c) { return IsHex(c) || c == '_'; }))
    return true;
  if (r.size() > 2 && r[0] == '0' && r[1] == 'o' && AllOf(r.substr(2), IsOctal)) return true;
  if (r.size() > 1 && r[0] == '0' && AllOf(r.substr(1), [](char c) { return IsOctal(c) || c == '_'; }))
    return true;
  if (AllOf(r, IsDigit)) return true;
  if (r[0] >= '1' && r[0] <= '9') {
    size_t i = Span(r, 1, is_digit_or_underscore);
    if (i == r.size()) return true;
    if (SexagesimalGroups(r, i) == r.size()) return true;
  }
  // Infinity.
  if (OneOf(r, {".inf", ".Inf", ".INF"})) return true;
  // Floats of YAML 1.1: ([0-9][0-9_]*)?\.[0-9._]*([eE][-+][0-9]+)?
  {
    size_t i = 0;
    if (IsDigit(r[0])) i = Span(r, 1, is_digit_or_underscore);
    if (i < r.size() && r[i] == '.') {
      i = Span(r, i + 1, [](char c) { return IsDigit(c) || c == '.' || c == '_'; });
      if (Exponent(r, i, true) == r.size()) return true;
    }
  }
  // Sexagesimal floats of YAML 1.1: [0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*
  if (IsDigit(r[0])) {
    size_t i = SexagesimalGroups(r, Span(r, 1, is_digit_or_underscore));
    if (i != std::string_view::npos && i < r.size() && r[i] == '.' &&
        Span(r, i + 1, is_digit_or_underscore) == r.size())
      return true;
  }
  // Floats of YAML 1.2: (\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
  {
    size_t i = 0;
    if (r[0] == '.') {
      i = Span(r, 1, IsDigit);
      if (i == 1) return false;
    } else if (IsDigit(r[0])) {
      i = Span(r, 0, IsDigit);
      if (i < r.size() && r[i] == '.') i = Span(r, i + 1, IsDigit);
    } else {
      return false;
    }
    if (Exponent(r, i, false) == r.size()) return true;
  }
  return false;
}

// Exactly n digits from i (n_min to n_max); returns the end or npos.
size_t Digits(std::string_view s, size_t i, size_t n_min, size_t n_max) {
  size_t end = Span(s, i, IsDigit);
  size_t n = end - i;
  return n >= n_min && n <= n_max ? end : std::string_view::npos;
}

bool Expect(std::string_view s, size_t& i, char c) {
  if (i == std::string_view::npos || i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsTimestamp(std::string_view s) {
  size_t i = Digits(s, 0, 4, 4);
  if (!Expect(s, i, '-')) return false;
  size_t month = Digits(s, i, 1, 2);
  if (month == std::string_view::npos) return false;
  bool short_date = month - i == 2;
  i = month;
  if (!Expect(s, i, '-')) return false;
  size_t day = Digits(s, i, 1, 2);
  if (day == std::string_view::npos) return false;
  short_date = short_date && day - i == 2;
  i = day;
  if (i == s.size()) return short_date;
  // Date and time, separated by T, t or blanks.
  if (s[i] == 'T' || s[i] == 't') {
    ++i;
  } else if (IsBlank(s[i])) {
    i = Span(s, i, IsBlank);
  } else {
    return false;
  }
  i = Digits(s, i, 1, 2);
  if (!Expect(s, i, ':')) return false;
  i = Digits(s, i, 2, 2);
  if (!Expect(s, i, ':')) return false;
  i = Digits(s, i, 2, 2);
  if (i == std::string_view::npos) return false;
  if (i < s.size() && s[i] == '.') i = Span(s, i + 1, IsDigit);
  if (i == s.size()) return true;
  i = Span(s, i, IsBlank);
  if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
  if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
  i = Digits(s, i + 1, 1, 2);
  if (i == std::string_view::npos) return false;
  if (i == s.size()) return true;
  if (!Expect(s, i, ':')) return false;
  return Digits(s, i, 2, 2) == s.size();
}

// Numbers as the Go YAML readers (which Dex, Argo CD and Kustomize use) and
// our own reader take them: a text that starts with a digit or a sign is a
// number when, with every "_" removed, it is an integer in Go's notation
// (0x, 0X, 0o, 0O, 0b, 0B or leading-zero octal) or a float of the form
// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?; one that starts with
// "." is a number when Go's float parser takes it, which allows "_" between
// digits (".5_5", ".5e1_0").
bool IsGoNumber(std::string_view text) {
  if (text.empty()) return false;
  if (text[0] == '.') {
    size_t i = 1;
    if (i >= text.size() || !IsDigit(text[i])) return false;
    auto digit_or_underscore = [](char c) { return IsDigit(c) || c == '_'; };
    i = Span(text, i, digit_or_underscore);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      size_t start = i;
      i = Span(text, i, digit_or_underscore);
      if (i == start) return false;
    }
    return i == text.size();
  }
  if (!IsDigit(text[0]) && text[0] != '+' && text[0] != '-') return false;
  std::string plain;
  for (char c : text)
    if (c != '_') plain += c;
  std::string_view r = plain;
  if (!r.empty() && (r[0] == '+' || r[0] == '-')) r.remove_prefix(1);
  if (r.empty()) return false;
  if (r.size() > 2 && r[0] == '0') {
    std::string_view digits = r.substr(2);
    switch (r[1]) {
      case 'x':
      case 'X':
        if (AllOf(digits, IsHex)) return true;
        break;
      case 'o':
      case 'O':
        if (AllOf(digits, IsOctal)) return true;
        break;
      case 'b':
      case 'B':
        if (AllOf(digits, [](char c) { return c == '0' || c == '1'; })) return true;
        break;
      default:
        break;
    }
  }
  // Decimal integers, and floats with an optional fraction and exponent.
  size_t i = 0;
  if (r[0] == '.') {
    i = Span(r, 1, IsDigit);
    if (i == 1) return false;
  } else {
    i = Span(r, 0, IsDigit);
    if (i == 0) return false;
    if (i < r.size() && r[i] == '.') i = Span(r, i + 1, IsDigit);
  }
  return Exponent(r, i, false) == r.size();
}

// The words that YAML 1.1 readers take for booleans and null. Readers know
// them in three spellings (yes, Yes, YES); every mixture of case is quoted
// too, so that no reader, however lenient, takes one for a boolean.
bool IsBoolOrNullWord(std::string_view text) {
  if (text.size() > 5) return false;
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return OneOf(lower, {"y", "yes", "n", "no", "true", "false", "on", "off", "null"});
}

// Whether text starts with a letter no implicit type starts with: numbers
// and timestamps start with a digit, a sign or a dot, the other forms with a
// symbol, and the words with y, n, t, f or o. Most keys and texts do, and
// need no closer look.
bool StartsWithPlainLetter(std::string_view text) {
  if (text.empty()) return false;
  char c = text.front();
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  char lower = static_cast<char>(c | 0x20);
  return lower != 'y' && lower != 'n' && lower != 't' && lower != 'f' && lower != 'o';
}

}  // namespace

bool IsImplicitType(std::string_view text) {
  if (StartsWithPlainLetter(text)) return false;
  if (IsBoolOrNullWord(text) || OneOf(text, {"~", "<<", "=", ".nan", ".NaN", ".NAN"})) return true;
  if (text.empty()) return false;
  if (IsGoNumber(text)) return true;
  std::string_view unsigned_part = text;
  if (text[0] == '-' || text[0] == '+') unsigned_part.remove_prefix(1);
  return IsNumber(unsigned_part) || IsTimestamp(text);
}

}  // namespace tarvex::encoding
