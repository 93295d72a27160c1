/*
 * Turns a volume listing into a health report: a failed listing ends in one unknown result,
 * otherwise each volume whose robustness is not exactly "healthy" adds an unhealthy one.
 */
#include "cncf/longhorn/client.h"

#include <fmt/format.h>

namespace tarvex::cncf::longhorn {
namespace {

constexpr const char* kNamespace = "longhorn-system";

const health::Result kHealthy{"longhorn", "longhorn is healthy", health::StatusHealthy};

}  // namespace

health::Report Client::Check() {
  health::Report report;
  auto volumes = longhorn_client_->ListVolumes(kNamespace);
  if (!volumes.ok()) {
    // Left at StatusUnknown: the checker could not tell either way.
    report.Add({"longhorn",
                fmt::format("cannot list longhorn volumes in namespace {}: {}", kNamespace,
                            volumes.error().Message()),
                health::StatusUnknown});
    return report;
  }
  for (const Volume& v : *volumes) {
    if (v.Robustness != "healthy") {
      report.Add({"longhorn volume", fmt::format("{} is not healthy", v.Name), health::StatusUnhealthy});
    }
  }
  // An empty report means the listing worked and no volume was flagged, which also covers a
  // namespace without volumes.
  if (report.Results.empty()) report.Add(kHealthy);
  return report;
}

}  // namespace tarvex::cncf::longhorn
