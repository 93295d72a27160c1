#include "cmd/backup/backup_create.h"

#include "cmd/backup/backup_client.h"
#include "cmd/backup/help_texts.h"
#include "kube/client.h"
#include "log/logger.h"
#include "secrets/backup_config.h"
#include "util/duration.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

constexpr const char* kCreateShort =
    "Backup snapshot of the cluster. The name denotes the name associated with the snapshot backup";
constexpr const char* kCreateLong =
    "Backup snapshot of the cluster\n\nThe NAME denotes the name associated with the snapshot backup";

}  // namespace

const std::vector<std::string> kDefaultExcludedNamespaces = {"redis-system", "security-system", "velero",
                                                             "rook-ceph"};

util::Status createOptions::Complete(const cli::Args& args) {
  name = args[0];
  return util::Ok();
}

util::Status createOptions::Run() {
  auto kube = getKubeClient(factory);
  if (!kube.ok()) return kube.error();
  std::vector<std::string> excluded = excludeNamespaces;
  if (excluded.empty()) {
    // Without the settings the usual system namespaces stay out; the
    // reason they could not be read does not stop the backup.
    auto config = secrets::GetBackupConfig((*kube)->RESTClient());
    excluded = config.ok() ? config->ExcludeNamespaces : kDefaultExcludedNamespaces;
  }
  log::Debug("backup flag values", {{"exclude-namespaces", excluded},
                                    {"include-namespaces", includeNamespaces},
                                    {"exclude-resources", excludeResources},
                                    {"include-resources", includeResources},
                                    {"include-cluster-resources", includeClusterResources.String()},
                                    {"ttl", util::FormatDuration(ttl)},
                                    {"csi-snapshot-timeout", util::FormatDuration(csiSnapshotTimeout)}});
  auto client = getBackupClient(factory, namespace_);
  if (!client.ok()) return client.error();

  std::optional<progressLine> line;
  if (showsProgressLine(wait, streams.Err, errIsTerminal))
    line.emplace(streams.Err, "backup " + name, "backed up", *clock);
  std::vector<bk::CreateOptionHandler> handlers = {
      [w = wait](bk::createOption& o) { o.wait = w; },
      [excluded](bk::createOption& o) { o.excludedNamespaces = excluded; },
      [this](bk::createOption& o) { o.includedNamespaces = includeNamespaces; },
      [this](bk::createOption& o) { o.excludedResources = excludeResources; },
      [this](bk::createOption& o) { o.includedResources = includeResources; },
      [v = includeClusterResources.GetBoolPtr()](bk::createOption& o) { o.includeClusterResources = v; },
      [this](bk::createOption& o) { o.ttl = ttl; },
      [this](bk::createOption& o) { o.csiSnapshotTimeout = csiSnapshotTimeout; },
  };
  if (line) handlers.push_back([&line](bk::createOption& o) { o.progress = line->Func(); });
  auto created = (*client)->Create(name, handlers);
  if (line) line->Clear();
  if (!created.ok()) return util::Wrapf(created.error(), "could not create snapshot: {}");
  streams.Out << "The backup request is submitted successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> NewCreateCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions&) {
  auto o = std::make_shared<createOptions>(cmd::IOStreams{in, out, err}, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create NAME";
  cmd->short_desc = kCreateShort;
  cmd->long_desc = kCreateLong;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the backups (default velero)");
  flags.Bool(&o->wait, "wait", "w", "wait until the backup completes (default false)");
  flags.StringSlice(&o->excludeNamespaces, "exclude-namespaces", "", "Namespaces to exclude from the backup");
  flags.StringSlice(&o->includeNamespaces, "include-namespaces", "", "Namespaces to include in the backup");
  flags.StringSlice(&o->excludeResources, "exclude-resources", "", "Resources to exclude from the backup");
  flags.StringSlice(&o->includeResources, "include-resources", "", "Resources to include in the backup");
  flags.Var(&o->includeClusterResources, "include-cluster-resources", "",
            includeClusterResourcesHelp("in the backup"));
  flags.Duration(&o->ttl, "ttl", "", "Backup ttl");
  flags.Duration(&o->csiSnapshotTimeout, "csi-snapshot-timeout", "", "Backup csi snapshot timeout");
  for (const char* hidden : {"namespace", "exclude-namespaces", "include-namespaces", "exclude-resources",
                             "include-resources", "include-cluster-resources", "ttl", "csi-snapshot-timeout"})
    flags.MarkHidden(hidden);
  cmd->valid_args_function = cli::NoFileCompletions;
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
