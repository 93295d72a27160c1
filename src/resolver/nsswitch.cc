/*
 * Turns nsswitch text into the order in which the resolver asks files and dns: each hosts line is
 * cut into words, criteria are skipped, and new sources are appended to one list shared by all
 * lines.
 */
#include "resolver/nsswitch.h"

#include <algorithm>

#include "resolver/config_text.h"
#include "util/read_file.h"

namespace tarvex::resolver {
std::vector<Source> ParseNsswitch(std::string_view text) {
  std::vector<Source> order;
  for (std::string_view whole : Lines(text)) {
    std::string_view line = WithoutComment(whole);
    size_t colon = line.find(':');
    std::vector<std::string_view> key = Fields(line.substr(0, colon));
    if (colon == std::string_view::npos || key.size() != 1 || key[0] != "hosts") continue;
    bool in_criteria = false;
    for (std::string_view word : Fields(line.substr(colon + 1))) {
      // Criteria may span several words, so the flag stays set until a word ends in ']': in
      // "[NOTFOUND=return files] files" only the last word is a source.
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
  // A failed read is parsed as empty text, which takes the default above.
  return ParseNsswitch(text.ok() ? *text : std::string());
}

}  // namespace tarvex::resolver
