#pragma once

#include <string>

namespace tarvex::encoding {

// The shortest text that reads back as the same double, laid out as Go's
// encoding/json writes a float64: fixed notation, or exponent notation below
// 1e-6 and from 1e21 on ("1e+21", "1.5e-7"). Not finite values give "".
std::string FormatFloatGo(double v);

}  // namespace tarvex::encoding
