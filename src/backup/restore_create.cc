#include <boost/json/array.hpp>
#include <future>

#include "backup/client.h"
#include "backup/completion_watch.h"
#include "backup/errors.h"
#include "backup/velero_objects.h"
#include "kube/api_error.h"
#include "log/logger.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

const WaitKind kRestoreWait{
    .kind = "restore",
    .resource = "restores.velero.io",
    .registeringMessage = "registering restore wait event handlers",
    .startedMessage = "restore wait handler started",
    .tickMessage = "ticket ticket",
    .completedFormat = "restore completed with status: {}",
    .itemsDoneField = "itemsRestored",
};

json::object restoreObject(const std::string& name, const std::string& ns, const restoreOption& o) {
  json::object spec;
  spec["backupName"] = o.backupName;
  setList(spec, "excludedNamespaces", o.excludedNamespaces);
  setList(spec, "includedNamespaces", o.includedNamespaces);
  setList(spec, "includedResources", o.includedResources);
  setList(spec, "excludedResources", o.excludedResources);
  if (o.includeClusterResources) spec["includeClusterResources"] = *o.includeClusterResources;
  if (o.preserveNodePorts) spec["preserveNodePorts"] = *o.preserveNodePorts;
  return veleroObject("Restore", name, ns, std::move(spec));
}

}  // namespace

util::Status Client::checkBackupExists(const std::string& restore, const std::string& backup) const {
  auto found = resource("backups").Get(backup);
  if (found.ok()) return util::Ok();
  log::Error(fmt::format("restore {} cannot find backup {} at namespace {}: {}", restore, backup, namespace_,
                         found.error().Message()));
  if (kube::IsNotFound(found.error())) {
    return util::WrapText(
        ErrNotFound(),
        fmt::format("cannot restore: backup \"{}\" not found in namespace \"{}\"", backup, namespace_));
  }
  return util::Wrapf(matchCustomError(found.error()), "cannot restore: {}");
}

util::Status Client::Restore(const std::string& name, const std::vector<RestoreOptionHandler>& handlers) {
  restoreOption o;
  for (const auto& h : handlers) h(o);
  log::Debug(fmt::format("preparing for restore: {} backupName: {} at namespace: {}", name, o.backupName,
                         namespace_));
  // Velero would accept a restore from a backup that is not there and fail
  // it afterwards in validation, once the restore was reported submitted.
  // A wait looks the backup up while its watch lists the restores (both
  // only read), rather than a round trip before; nothing is created
  // unless the backup is there.
  auto restores = resource("restores");
  std::unique_ptr<CompletionWatch> watch;
  if (o.wait) {
    auto found = std::async(std::launch::async, [&] { return checkBackupExists(name, o.backupName); });
    watch = CompletionWatch::Start(restores, name, kRestoreWait, *clock_);
    TARVEX_RETURN_IF_ERROR(found.get());
  } else {
    TARVEX_RETURN_IF_ERROR(checkBackupExists(name, o.backupName));
  }

  log::Debug("creating restore request");
  auto created = restores.Create(restoreObject(name, namespace_, o));
  if (!created.ok()) {
    log::Error(fmt::format("restore {} creation failed at namespace {}: {}", name, namespace_,
                           created.error().Message()));
    return util::Wrapf(matchCustomError(created.error()), "cannot restore: {}");
  }
  log::Debug("restore requested submitted successfully");
  if (!watch) return util::Ok();
  auto waited = watch->Wait(o.progress, o.timeout, o.interrupt);
  // An interrupt is the user's choice, not a failure of the wait.
  if (!waited.ok() && !waited.error().SameAs(ErrWaitInterrupted())) {
    log::Error(fmt::format("restore {} wait for completion failed at namespace {}: {}", name, namespace_,
                           waited.error().Message()));
  }
  return waited;
}

}  // namespace tarvex::backup
