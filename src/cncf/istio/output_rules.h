#pragma once

// How the output of istioctl inside the validation pod is judged. The exec
// runs with a terminal, so lines end in "\r\n"; one trailing carriage return
// is taken off every line before any rule looks at it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::cncf::istio {

// The lines of `output`, split at every line feed, each without one
// trailing carriage return.
std::vector<std::string> OutputLines(std::string_view output);

// The first line of an "istioctl ps" table that has a proxy out of sync (the
// word STALE with a blank on each side), or nullopt.
std::optional<std::string> FindStaleLine(std::string_view output);

// The first line of an "istioctl analyze -A" report that is a finding: not
// empty, not informational ("info" in any case at its start), and not the
// analyser's own "✔ No validation issues found ..." line; or nullopt.
std::optional<std::string> FindConfigFinding(std::string_view output);

}  // namespace tarvex::cncf::istio
