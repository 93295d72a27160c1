#include "cmd/backup/restore_create.h"

#include "cmd/backup/backup_client.h"
#include "cmd/backup/help_texts.h"
#include "cmd/backup/name_completion.h"
#include "log/logger.h"
#include "util/go_quote.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

constexpr const char* kRestoreCreateShort = "Restore ferro suite by creating it";
constexpr const char* kRestoreCreateLong =
    "Restore a specific snapshot of the cluster\n\nNAME is the NAME of the restore and --from-snapshot "
    "accepts the "
    "name of the snapshot to restore";

const creationKind kRestoreCreation{
    .noun = "restore",
    .verb = "restored",
    .failure = "could not restore backup",
    .submitted = "The restore request is submitted successfully",
    .excludeNamespacesHelp = "Exclude the namespaces from restore",
    .excludeNamespacesShort = "e",
    .includeNamespacesHelp = "Namespaces to include in the restore",
    .excludeResourcesHelp = "Resources to exclude from the restore",
    .includeResourcesHelp = "Resources to include in the restore",
    .waitHelp = "wait until the restore completes (default false)",
};

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return "[" + out + "]";
}

}  // namespace

restoreOptions::restoreOptions(cmd::IOStreams s, factory::Factory& f)
    : creationOptions(s, f, kRestoreCreation) {}

util::Result<std::string> restoreOptions::BindFlags() {
  log::Debug(
      fmt::format("executing BindFlags method with input: {{name:{} namespace:{} fromSnapshot:{} wait:{} "
                  "excludeNamespaces:{} includeNamespaces:{} excludeResources:{} includeResources:{} "
                  "includeClusterResources:{} preserveNodePorts:{}}}",
                  name, namespace_, fromSnapshot, wait, joined(excludeNamespaces), joined(includeNamespaces),
                  joined(excludeResources), joined(includeResources), includeClusterResources.String(),
                  preserveNodePorts.String()));
  std::string backup = fromSnapshot;
  if (fromSnapshot.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
    TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
    auto completed = client->ListBackup({[](bk::backupListOption& o) { o.status = "Completed"; }});
    if (!completed.ok())
      return util::Wrapf(completed.error(), "cannot fetch backup detail from namespace {}: {}", namespace_);
    if (completed->Items.empty()) return util::Error::New("cannot find the backups in the cluster");
    backup = completed->Items.back().Name;
    // The choice is the user's to see: the restore replaces what is there.
    // The name is the cluster's, so it is escaped as the tables escape it.
    streams.Err << "Restoring from backup " << util::TerminalSafe(backup) << "\n";
  }
  log::Debug(fmt::format("the backup name to restore is: {}", backup));
  return backup;
}

util::Status restoreOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto backup, BindFlags());
  log::Debug("restore flag values", {{"exclude-namespaces", excludeNamespaces},
                                     {"include-namespaces", includeNamespaces},
                                     {"exclude-resources", excludeResources},
                                     {"include-resources", includeResources},
                                     {"include-cluster-resources", includeClusterResources.String()},
                                     {"preserve-nodeports", preserveNodePorts.String()}});
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  std::vector<bk::RestoreOptionHandler> handlers = {
      [b = backup](bk::restoreOption& o) { o.backupName = b; },
      [this](bk::restoreOption& o) { o.excludedNamespaces = excludeNamespaces; },
      [w = wait](bk::restoreOption& o) { o.wait = w; },
      [this](bk::restoreOption& o) { o.includedNamespaces = includeNamespaces; },
      [this](bk::restoreOption& o) { o.excludedResources = excludeResources; },
      [this](bk::restoreOption& o) { o.includedResources = includeResources; },
      [v = includeClusterResources.GetBoolPtr()](bk::restoreOption& o) { o.includeClusterResources = v; },
      [v = preserveNodePorts.GetBoolPtr()](bk::restoreOption& o) { o.preserveNodePorts = v; },
  };
  return Submit([&](const waitSettings& w) {
    handlers.push_back(waitHandler<bk::restoreOption>(w));
    return client->Restore(name, handlers);
  });
}

std::unique_ptr<cli::Command> NewRestoreCreateCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                      cmd::GlobalOptions&) {
  auto o = std::make_shared<restoreOptions>(streams, f);
  auto cmd = newCreationCommand(o, "create NAME [--from-snapshot SNAPSHOT_NAME] [options]",
                                kRestoreCreateShort, kRestoreCreateLong);
  auto& flags = cmd->Flags();
  flags.String(&o->fromSnapshot, "from-snapshot", "s", "Name of the snapshot to restore");
  flags.Var(&o->includeClusterResources, "include-cluster-resources", "",
            includeClusterResourcesHelp("while restoring"));
  flags.Var(&o->preserveNodePorts, "preserve-nodeports", "", kPreserveNodePortsHelp);
  for (const char* hidden : {"include-cluster-resources", "preserve-nodeports"}) flags.MarkHidden(hidden);
  (void)cmd->RegisterFlagCompletionFunc("from-snapshot", CompleteBackupNameValue(f));
  return cmd;
}

}  // namespace tarvex::cmd::backup
