#include "cli/completion.h"

#include <algorithm>

namespace tarvex::cli {

Completions NamesWithPrefix(const std::vector<std::string>& names, const std::string& prefix,
                            const std::vector<std::string>& skip) {
  Completions out = NoCompletions();
  for (const auto& name : names) {
    if (name.rfind(prefix, 0) != 0 || std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    out.Candidates.push_back(name);
  }
  return out;
}

}  // namespace tarvex::cli
