#include "cmd/sso/os_error.h"

#include <cctype>
#include <cstring>

namespace tarvex::cmd::sso {

util::Error OSError(const std::string& op, const std::string& path, int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return util::Errorf("{} {}: {}", op, path, text);
}

}  // namespace tarvex::cmd::sso
