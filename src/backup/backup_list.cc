#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/list_reader.h"
#include "backup/records.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "util/strings.h"

namespace tarvex::backup {

util::Result<ListOutput> Client::ListBackup(const std::vector<ListOptionHandler>& handlers) {
  backupListOption o;
  for (const auto& h : handlers) h(o);
  log::Info(fmt::format("listing backups from namespace {}", namespace_));
  // One request, read as it arrives: a backup keeps only four short fields.
  auto listed = listObjects(resource("backups"));
  if (!listed.ok()) {
    log::Error(fmt::format("backup list failed at namespace {}: {}", namespace_, listed.error().Message()));
    return util::Wrapf(matchCustomError(listed.error()), "cannot list backup from namespace {}: {}",
                       namespace_);
  }
  std::vector<Created<Backup>> found;
  found.reserve(listed->size());
  for (auto& obj : *listed) found.push_back({std::move(obj.creationTimestamp), backupRecord(obj)});
  ListOutput out{namespace_, {}};
  for (auto& b : sortByCreation(std::move(found))) {
    if (o.status.empty() || util::EqualFold(o.status, b.Status)) out.Items.push_back(std::move(b));
  }
  if (log::Enabled(log::Level::Debug))
    log::Debug("returning backup list", {{"backupList", logJSON(ListOutputNode(out))}});
  return out;
}

}  // namespace tarvex::backup
