#pragma once

#include <cstdint>

namespace tarvex::util {

// The whole part of x, as std::trunc gives it (but for the sign of a zero).
// std::trunc is a call into the maths library on baseline x86-64; without it
// the program does not load that library, which saves every command a
// noticeable part of its start-up.
inline double WholePart(double x) {
  constexpr double kEveryDoubleIsWhole = 4503599627370496.0;             // 2^52
  if (!(x > -kEveryDoubleIsWhole && x < kEveryDoubleIsWhole)) return x;  // also NaN and infinities
  return static_cast<double>(static_cast<int64_t>(x));
}

}  // namespace tarvex::util
