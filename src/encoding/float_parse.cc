#include "encoding/float_parse.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tarvex::encoding {

// strtod, not std::from_chars: libstdc++'s from_chars reports a number too
// small for a double as out of range and leaves no value, where Go reads zero.
// The C locale is named, so that no setlocale anywhere in the process can
// change the decimal point.
bool ParseDecimalFloat(std::string_view decimal, double& out) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string terminated(decimal);
  char* end = nullptr;
  errno = 0;
  out = c_locale != locale_t{} ? strtod_l(terminated.c_str(), &end, c_locale)
                               : std::strtod(terminated.c_str(), &end);
  if (errno == ERANGE && std::isinf(out)) return false;
  return !terminated.empty() && end == terminated.c_str() + terminated.size();
}

}  // namespace tarvex::encoding
