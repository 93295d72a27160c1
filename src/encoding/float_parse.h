#pragma once

#include <string_view>

namespace tarvex::encoding {

// The double nearest to a decimal number that its reader has already held to
// its grammar ("-12.5e3", "1.", ".5"), as Go's strconv.ParseFloat reads it: a
// number too small for a double is zero (or subnormal) and no error; one too
// large gives false, with the infinity of its sign in out, as does a text
// that is not wholly a number.
bool ParseDecimalFloat(std::string_view decimal, double& out);

}  // namespace tarvex::encoding
