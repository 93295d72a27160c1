#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/list_reader.h"
#include "backup/records.h"
#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::backup {

util::Result<RestoreListOutput> Client::RestoreHistory() {
  log::Info(fmt::format("listing restore from namespace {}", namespace_));
  auto listed = listObjects(resource("restores"));
  if (!listed.ok()) {
    log::Error(
        fmt::format("restore history list failed at namespace {}: {}", namespace_, listed.error().Message()));
    return util::Wrapf(matchCustomError(listed.error()), "cannot list restore from namespace {}: {}",
                       namespace_);
  }
  std::vector<Created<backup::Restore>> found;
  found.reserve(listed->size());
  for (auto& obj : *listed) found.push_back({std::move(obj.creationTimestamp), restoreRecord(obj)});
  RestoreListOutput out{namespace_, sortByCreation(std::move(found))};
  if (log::Enabled(log::Level::Debug))
    log::Debug("returning restore list", {{"restoreList", logJSON(RestoreListOutputNode(out))}});
  return out;
}

}  // namespace tarvex::backup
