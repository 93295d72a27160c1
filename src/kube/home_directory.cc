#include "kube/home_directory.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "util/read_file.h"

namespace tarvex::kube {

std::string HomeFromPasswd(std::string_view passwd, uid_t uid) {
  while (!passwd.empty()) {
    size_t end = passwd.find('\n');
    std::string_view line = passwd.substr(0, end);
    passwd = end == std::string_view::npos ? std::string_view() : passwd.substr(end + 1);
    // name:password:uid:gid:gecos:home:shell
    std::vector<std::string_view> fields;
    for (size_t pos = 0;;) {
      size_t colon = line.find(':', pos);
      fields.push_back(
          line.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos));
      if (colon == std::string_view::npos) break;
      pos = colon + 1;
    }
    if (fields.size() < 7 || fields[0].empty() || fields[0][0] == '+' || fields[0][0] == '-') continue;
    uid_t found = 0;
    std::string_view id = fields[2];
    auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), found);
    if (id.empty() || ec != std::errc() || ptr != id.data() + id.size() || found != uid) continue;
    return std::string(fields[5]);
  }
  return "";
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  auto passwd = util::ReadFile("/etc/passwd");
  if (!passwd.ok()) return "";
  return HomeFromPasswd(*passwd, getuid());
}

}  // namespace tarvex::kube
