#include "backup/client.h"
#include "log/logger.h"
#include "util/error_list.h"

namespace tarvex::backup {

util::Status Client::DeleteRestores(const std::vector<DeleteRestoreOptionHandler>& handlers) {
  log::Info("start fetching all restore detail");
  deleteRestoreOptions o;
  for (const auto& h : handlers) h(o);
  auto history = RestoreHistory();
  if (!history.ok()) {
    log::Error(fmt::format("restore list failed at namespace {}: {}", namespace_, history.error().Message()));
    return util::Wrapf(history.error(), "cannot fetch restore history details from namespace {}: {}",
                       namespace_);
  }
  auto restores = resource("restores");
  util::ErrorList failures;
  for (const auto& r : history->Items) {
    if (!o.all && !o.contains(r.Name)) continue;
    log::Debug("submitting restore delete request", {{"name", r.Name}, {"currentStatus", r.Status}});
    auto deleted = restores.Delete(r.Name);
    if (!deleted.ok()) {
      log::Error(fmt::format("restore {} deletion failed at namespace {}: {}", r.Name, namespace_,
                             deleted.error().Message()));
      failures.push_back(deleted.error());
      continue;
    }
    log::Info(fmt::format("request to delete restore {} submitted successfully", r.Name));
  }
  return util::Aggregate(failures);
}

}  // namespace tarvex::backup
