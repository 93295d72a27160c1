#include "cmd/backup/backup_enable.h"

#include "cmd/backup/backup_client.h"
#include "cmd/backup/help_texts.h"
#include "kube/client.h"
#include "log/logger.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {
constexpr const char* kEnableShort = "Enable the periodical snapshot backup of the cluster";
}  // namespace

util::Status enableOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto kube, getKubeClient(factory));
  TARVEX_ASSIGN_OR_RETURN(auto read, secrets::GetBackupConfig(kube->RESTClient()));
  config = read;
  log::Debug("executing enable run method");
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  const secrets::DRConfig c = config;
  auto enabled = client->Enable({
      [c](bk::scheduleOption& o) { o.name = c.ScheduleName; },
      [c](bk::scheduleOption& o) { o.ttl = c.BackupRetentionTTL; },
      [c](bk::scheduleOption& o) { o.schedule = c.ScheduleCronExpr; },
      [c](bk::scheduleOption& o) { o.prefixName = c.BackupNamePrefix; },
      [c](bk::scheduleOption& o) { o.excludeNamespace = c.ExcludeNamespaces; },
      [t = csiSnapshotTimeout](bk::scheduleOption& o) { o.csiSnapshotTimeout = t; },
      [v = includeClusterResources.GetBoolPtr()](bk::scheduleOption& o) { o.includeClusterResources = v; },
  });
  if (!enabled.ok()) return util::Wrapf(enabled.error(), "cannot enable backup: {}");
  log::Debug("scheduled backup enabled successfully");
  streams.Out << "The periodic backup enabled successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> NewEnableCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions&) {
  auto o = std::make_shared<enableOptions>(streams, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "enable";
  cmd->short_desc = kEnableShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the backups");
  flags.Duration(&o->csiSnapshotTimeout, "csi-snapshot-timeout", "", "backup csi snapshot timeout");
  flags.Var(&o->includeClusterResources, "include-cluster-resources", "",
            includeClusterResourcesHelp("in the backup"));
  for (const char* hidden : {"namespace", "csi-snapshot-timeout", "include-cluster-resources"})
    flags.MarkHidden(hidden);
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::backup
