#include "util/os_error.h"

#include <cctype>
#include <cstring>

namespace tarvex::util {

std::string ErrnoText(int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string PathErrorDetail::Text() const { return op_ + " " + path_ + ": " + ErrnoText(errnum_); }

Error PathError(std::string op, std::string path, int errnum) {
  return Error::FromDetail(std::make_shared<PathErrorDetail>(std::move(op), std::move(path), errnum));
}

}  // namespace tarvex::util
