#include "resolver/nsswitch.h"

#include <algorithm>

#include "util/read_file.h"

namespace tarvex::resolver {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<Source> ParseNsswitch(std::string_view text) {
  std::vector<Source> order;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "hosts") continue;
    std::string_view rest = line.substr(colon + 1);
    bool in_criteria = false;
    for (size_t i = 0; i < rest.size();) {
      while (i < rest.size() && IsBlank(rest[i])) ++i;
      size_t start = i;
      while (i < rest.size() && !IsBlank(rest[i])) ++i;
      std::string_view word = rest.substr(start, i - start);
      if (word.empty()) continue;
      if (in_criteria || word.front() == '[') {
        in_criteria = word.back() != ']';
        continue;
      }
      // "dns[NOTFOUND=return]" without a blank: the criteria follow the name.
      if (size_t bracket = word.find('['); bracket != std::string_view::npos) {
        in_criteria = word.back() != ']';
        word = word.substr(0, bracket);
      }
      Source source;
      if (word == "files") {
        source = Source::kFiles;
      } else if (word == "dns") {
        source = Source::kDns;
      } else {
        continue;
      }
      if (std::find(order.begin(), order.end(), source) == order.end()) order.push_back(source);
    }
  }
  if (order.empty()) return {Source::kFiles, Source::kDns};
  return order;
}

std::vector<Source> LoadNsswitch(const std::string& path) {
  auto text = util::ReadFile(path);
  return ParseNsswitch(text.ok() ? *text : std::string());
}

}  // namespace tarvex::resolver
