#include "cmd/backup/restore_create.h"

#include "cmd/backup/backup_client.h"
#include "cmd/backup/help_texts.h"
#include "cmd/backup/name_completion.h"
#include "log/logger.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

constexpr const char* kRestoreCreateShort = "Restore ferro suite by creating it";
constexpr const char* kRestoreCreateLong =
    "Restore a specific snapshot of the cluster\n\nNAME is the NAME of the restore and --from-snapshot "
    "accepts the "
    "name of the snapshot to restore";

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return "[" + out + "]";
}

}  // namespace

util::Status restoreOptions::Complete(const cli::Args& args) {
  name = args[0];
  return util::Ok();
}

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
    auto client = getBackupClient(factory, namespace_);
    if (!client.ok()) return client.error();
    auto completed = (*client)->ListBackup({[](bk::backupListOption& o) { o.status = "Completed"; }});
    if (!completed.ok())
      return util::Wrapf(completed.error(), "cannot fetch backup detail from namespace {}: {}", namespace_);
    if (completed->Items.empty()) return util::Error::New("cannot find the backups in the cluster");
    backup = completed->Items.back().Name;
  }
  log::Debug(fmt::format("the backup name to restore is: {}", backup));
  return backup;
}

util::Status restoreOptions::Run() {
  auto backup = BindFlags();
  if (!backup.ok()) return backup.error();
  log::Debug("restore flag values", {{"exclude-namespaces", excludeNamespaces},
                                     {"include-namespaces", includeNamespaces},
                                     {"exclude-resources", excludeResources},
                                     {"include-resources", includeResources},
                                     {"include-cluster-resources", includeClusterResources.String()},
                                     {"preserve-nodeports", preserveNodePorts.String()}});
  auto client = getBackupClient(factory, namespace_);
  if (!client.ok()) return client.error();
  std::optional<progressLine> line;
  if (showsProgressLine(wait, streams.Err, errIsTerminal))
    line.emplace(streams.Err, "restore " + name, "restored", *clock);
  std::vector<bk::RestoreOptionHandler> handlers = {
      [b = *backup](bk::restoreOption& o) { o.backupName = b; },
      [this](bk::restoreOption& o) { o.excludedNamespaces = excludeNamespaces; },
      [w = wait](bk::restoreOption& o) { o.wait = w; },
      [this](bk::restoreOption& o) { o.includedNamespaces = includeNamespaces; },
      [this](bk::restoreOption& o) { o.excludedResources = excludeResources; },
      [this](bk::restoreOption& o) { o.includedResources = includeResources; },
      [v = includeClusterResources.GetBoolPtr()](bk::restoreOption& o) { o.includeClusterResources = v; },
      [v = preserveNodePorts.GetBoolPtr()](bk::restoreOption& o) { o.preserveNodePorts = v; },
  };
  if (line) handlers.push_back([&line](bk::restoreOption& o) { o.progress = line->Func(); });
  auto restored = (*client)->Restore(name, handlers);
  if (line) line->Clear();
  if (!restored.ok()) return util::Wrapf(restored.error(), "could not restore backup: {}");
  streams.Out << "The restore request is submitted successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> NewRestoreCreateCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                      factory::Factory& f, cmd::GlobalOptions&) {
  auto o = std::make_shared<restoreOptions>(cmd::IOStreams{in, out, err}, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create NAME [--from-snapshot SNAPSHOT_NAME] [options]";
  cmd->short_desc = kRestoreCreateShort;
  cmd->long_desc = kRestoreCreateLong;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the backups (default velero)");
  flags.String(&o->fromSnapshot, "from-snapshot", "s", "Name of the snapshot to restore");
  flags.Bool(&o->wait, "wait", "w", "wait until the restore completes (default false)");
  flags.StringSlice(&o->excludeNamespaces, "exclude-namespaces", "e", "Exclude the namespaces from restore");
  flags.StringSlice(&o->includeNamespaces, "include-namespaces", "", "Namespaces to include in the restore");
  flags.StringSlice(&o->excludeResources, "exclude-resources", "", "Resources to exclude from the restore");
  flags.StringSlice(&o->includeResources, "include-resources", "", "Resources to include in the restore");
  flags.Var(&o->includeClusterResources, "include-cluster-resources", "",
            includeClusterResourcesHelp("while restoring"));
  flags.Var(&o->preserveNodePorts, "preserve-nodeports", "", kPreserveNodePortsHelp);
  for (const char* hidden : {"namespace", "exclude-namespaces", "include-namespaces", "exclude-resources",
                             "include-resources", "include-cluster-resources", "preserve-nodeports"})
    flags.MarkHidden(hidden);
  (void)cmd->RegisterFlagCompletionFunc("from-snapshot", CompleteBackupNames(f));
  cmd->valid_args_function = cli::NoFileCompletions;
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
