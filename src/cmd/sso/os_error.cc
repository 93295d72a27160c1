#include "cmd/sso/os_error.h"

#include <cctype>
#include <cstring>
#include <filesystem>

namespace tarvex::cmd::sso {

util::Error OSError(const std::string& op, const std::string& path, int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return util::Errorf("{} {}: {}", op, path, text);
}

std::string CleanJoin(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return ".";
  std::string clean = std::filesystem::path(joined).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

}  // namespace tarvex::cmd::sso
