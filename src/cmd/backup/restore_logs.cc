#include "cmd/backup/restore_logs.h"

#include "cli/exit_status.h"
#include "cmd/backup/backup_client.h"
#include "cmd/backup/name_completion.h"
#include "kube/client.h"
#include "util/duration.h"
#include "util/interrupt_hold.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {
constexpr const char* kLogsShort = "Show the logs for the restore operation";
constexpr const char* kLogsLong =
    "Show the logs for the restore operation\n\nNAME - The name of the restore to show the logs for. \n\t\t";
}  // namespace

util::Status restoreLogOptions::Complete(const cli::Args& args) {
  name = args[0];
  return util::Ok();
}

util::Status restoreLogOptions::Validate() {
  if (timeout <= std::chrono::nanoseconds::zero())
    return util::Errorf("--timeout must be greater than 0s, not {}", util::FormatDuration(timeout));
  return util::Ok();
}

util::Status restoreLogOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  TARVEX_ASSIGN_OR_RETURN(auto kube, getKubeClient(factory));
  std::ostream* out = &streams.Out;
  auto logs = client->RestoreLogs(name, {
                                            [k = kube](bk::restoreLogOptions& o) { o.kubeClient = k; },
                                            [out](bk::restoreLogOptions& o) { o.out = out; },
                                            [t = timeout](bk::restoreLogOptions& o) { o.answerTimeout = t; },
                                        });
  // Interrupted once the download request was gone: end as the signal would.
  if (!logs.ok() && util::InterruptSignal(logs.error()) != 0)
    return cli::NewExitStatus(128 + util::InterruptSignal(logs.error()));
  if (!logs.ok()) return util::Wrapf(logs.error(), "could not get restore logs: {}");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewRestoreLogCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                   cmd::GlobalOptions&) {
  auto o = std::make_shared<restoreLogOptions>(streams, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "logs NAME";
  cmd->short_desc = kLogsShort;
  cmd->long_desc = kLogsLong;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  cmd->Flags().String(&o->namespace_, "namespace", "n", "Namespace scope to get logs");
  cmd->Flags().MarkHidden("namespace");
  cmd->Flags().Duration(&o->timeout, "timeout", "", "How long to wait to receive logs.");
  cmd->valid_args_function = CompleteRestoreNames(f, 1);
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    TARVEX_RETURN_IF_ERROR(o->Validate());
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
