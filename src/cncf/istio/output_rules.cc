#include "cncf/istio/output_rules.h"

#include <algorithm>
#include <cctype>

namespace tarvex::cncf::istio {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// "✔ No validation issues found when analyzing all namespaces."
bool IsAnalyzerSuccessLine(std::string_view line) {
  return line.starts_with("\u2714") && ContainsNoCase(line, "no validation issues found");
}

}  // namespace

std::vector<std::string> OutputLines(std::string_view output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = output.find('\n', start);
    std::string_view line =
        output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> FindStaleLine(std::string_view output) {
  for (std::string& line : OutputLines(output)) {
    if (line.find(" STALE ") != std::string::npos) return std::move(line);
  }
  return std::nullopt;
}

std::optional<std::string> FindConfigFinding(std::string_view output) {
  for (std::string& line : OutputLines(output)) {
    if (line.empty() || StartsWithNoCase(line, "info") || IsAnalyzerSuccessLine(line)) continue;
    return std::move(line);
  }
  return std::nullopt;
}

}  // namespace tarvex::cncf::istio
