#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/completion_watch.h"
#include "backup/errors.h"
#include "backup/velero_objects.h"
#include "log/logger.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

const WaitKind kBackupWait{
    .kind = "backup",
    .resource = "backups.velero.io",
    .registeringMessage = "registering backup wait event handlers",
    .startedMessage = "backup wait handler started",
    .tickMessage = "ticker ticket",
    .completedFormat = "backup completed with status: {}",
    .itemsDoneField = "itemsBackedUp",
};

json::object backupObject(const std::string& name, const std::string& ns, const createOption& o) {
  json::object spec;
  setList(spec, "includedNamespaces", o.includedNamespaces);
  setList(spec, "excludedNamespaces", o.excludedNamespaces);
  setList(spec, "includedResources", o.includedResources);
  setList(spec, "excludedResources", o.excludedResources);
  spec["ttl"] = durationText(o.ttl);
  spec["csiSnapshotTimeout"] = durationText(o.csiSnapshotTimeout);
  if (o.includeClusterResources) spec["includeClusterResources"] = *o.includeClusterResources;
  return veleroObject("Backup", name, ns, std::move(spec));
}

}  // namespace

util::Status Client::Create(const std::string& name, const std::vector<CreateOptionHandler>& handlers) {
  createOption o;
  for (const auto& h : handlers) h(o);
  log::Debug(fmt::format("preparing for backup: {} at namespace: {}", name, namespace_));
  auto backups = resource("backups");
  std::unique_ptr<CompletionWatch> watch;
  if (o.wait) watch = CompletionWatch::Start(backups, name, kBackupWait, *clock_);
  if (o.excludedNamespacesAfterList) o.excludedNamespaces = o.excludedNamespacesAfterList();

  json::object backup = backupObject(name, namespace_, o);
  log::Debug("creating backup request");
  auto created = backups.Create(backup);
  if (!created.ok()) {
    log::Error(fmt::format("backup {} creation failed at namespace {}: {}", name, namespace_,
                           created.error().Message()));
    return util::Wrapf(matchCustomError(created.error()), "cannot create backup: {}");
  }
  log::Debug("backup requested submitted successfully");
  if (!watch) return util::Ok();
  auto waited = watch->Wait(o.progress, o.timeout, o.interrupt);
  // An interrupt is the user's choice, not a failure of the wait.
  if (!waited.ok() && !waited.error().SameAs(ErrWaitInterrupted())) {
    log::Error(fmt::format("backup {} wait for completion failed at namespace {}: {}", name, namespace_,
                           waited.error().Message()));
  }
  return waited;
}

}  // namespace tarvex::backup
