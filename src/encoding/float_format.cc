#include "encoding/float_format.h"

#include <charconv>
#include <cmath>

namespace tarvex::encoding {

std::string FormatFloatGo(double v) {
  if (!std::isfinite(v)) return "";
  double abs = std::fabs(v);
  bool exponent = abs != 0 && (abs < 1e-6 || abs >= 1e21);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string out(buf, res.ptr);
  if (exponent) {
    // Go drops the leading zero of a negative two-digit exponent: e-07 -> e-7.
    size_t n = out.size();
    if (n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
  }
  return out;
}

}  // namespace tarvex::encoding
