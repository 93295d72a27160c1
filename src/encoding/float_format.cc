#include "encoding/float_format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tarvex::encoding {
namespace {

// The shortest digits that read back as |v| (no leading or trailing zeros)
// and where the decimal point goes: the value is 0.DIGITS times 10^point.
struct Decimal {
  std::string digits;
  int point = 0;
};

// fmt writes the shortest round-trip text, in a layout of its own ("1e+21",
// "123.5", "1.5e-07"), which is read back into digits and a point here.
// std::to_chars would give Go's layouts directly, but libstdc++'s version is
// the one piece of the program that needs the maths library, whose loading
// costs every command a noticeable part of its start-up.
Decimal ShortestDecimal(double abs) {
  const std::string text = fmt::format("{}", abs);
  const size_t e = text.find('e');
  const std::string_view mantissa = std::string_view(text).substr(0, e);
  const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
  Decimal d;
  const size_t dot = mantissa.find('.');
  const size_t whole_digits = dot == std::string_view::npos ? mantissa.size() : dot;
  for (char c : mantissa) {
    if (c != '.') d.digits.push_back(c);
  }
  d.point = static_cast<int>(whole_digits) + exponent;
  const size_t first = d.digits.find_first_not_of('0');
  d.digits.erase(0, first);
  d.point -= static_cast<int>(first);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

std::string Fixed(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  if (d.point <= 0) return "0." + std::string(-d.point, '0') + d.digits;
  if (d.point >= n) return d.digits + std::string(d.point - n, '0');
  return d.digits.substr(0, d.point) + "." + d.digits.substr(d.point);
}

// Go's 'e' layout, less the leading zero of a negative one-digit exponent
// that encoding/json drops: 1.5e-7, 1e+21, 2e-308.
std::string Scientific(const Decimal& d) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  const int exponent = d.point - 1;
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10 && exponent >= 0) out += '0';
  out += std::to_string(magnitude);
  return out;
}

}  // namespace

std::string FormatFloatGo(double v) {
  if (!std::isfinite(v)) return "";
  const std::string sign = std::signbit(v) ? "-" : "";
  const double abs = std::fabs(v);
  if (abs == 0) return sign + "0";
  const Decimal d = ShortestDecimal(abs);
  const bool exponent = abs < 1e-6 || abs >= 1e21;
  return sign + (exponent ? Scientific(d) : Fixed(d));
}

}  // namespace tarvex::encoding
