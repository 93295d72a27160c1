#include "cmd/registry/printable.h"

#include "util/go_quote.h"

namespace tarvex::cmd::registry {

std::string printable(std::string_view text) {
  std::string safe = util::TerminalSafe(text);
  // TerminalSafe leaves tabs alone, so every tab left is one of the text's.
  std::string out;
  out.reserve(safe.size());
  for (char c : safe) {
    if (c == '\t') {
      out += "\\t";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tarvex::cmd::registry
