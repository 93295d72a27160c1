#include "cli/completion.h"

#include <algorithm>

namespace tarvex::cli {

Completions NamesWithPrefix(const std::vector<std::string>& names, const std::string& prefix,
                            const std::vector<std::string>& skip) {
  Completions out = NoCompletions();
  for (const auto& name : names) {
    if (name.rfind(prefix, 0) != 0 || std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    // A name from outside that holds a control character or a blank cannot
    // be typed, and printed raw it would steer the terminal or split into
    // several candidates: it is not offered.
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
      continue;
    out.Candidates.push_back(name);
  }
  return out;
}

}  // namespace tarvex::cli
