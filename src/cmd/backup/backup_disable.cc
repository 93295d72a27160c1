#include "cmd/backup/backup_disable.h"

#include "cmd/backup/backup_client.h"
#include "kube/client.h"
#include "log/logger.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {
constexpr const char* kDisableShort = "Disable the periodical snapshot backup of the cluster";
}  // namespace

util::Status disableOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto kube, getKubeClient(factory));
  TARVEX_ASSIGN_OR_RETURN(auto read, secrets::GetBackupConfig(kube->RESTClient()));
  config = read;
  log::Debug("executing disable run method");
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  auto disabled = client->Disable({
      [n = config.ScheduleName](bk::scheduleOption& o) { o.name = n; },
      [p = config.BackupNamePrefix](bk::scheduleOption& o) { o.prefixName = p; },
  });
  if (!disabled.ok()) return util::Wrapf(disabled.error(), "could not disable backup: {}");
  log::Debug("scheduled backup disabled successfully");
  streams.Out << "The periodic backup disabled successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> NewDisableCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                cmd::GlobalOptions&) {
  auto o = std::make_shared<disableOptions>(streams, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "disable";
  cmd->short_desc = kDisableShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->Flags().String(&o->namespace_, "namespace", "n", "namespace scope for the backups");
  cmd->Flags().MarkHidden("namespace");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::backup
