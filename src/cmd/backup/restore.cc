#include "cmd/backup/restore.h"

#include "cmd/backup/restore_create.h"
#include "cmd/backup/restore_delete.h"
#include "cmd/backup/restore_describe.h"
#include "cmd/backup/restore_history.h"
#include "cmd/backup/restore_logs.h"

namespace tarvex::cmd::backup {

std::unique_ptr<cli::Command> NewRestoreCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "restore";
  cmd->short_desc = "Restore the cluster from the snapshot";
  cmd->args = cli::NoArgs();
  cmd->AddCommand(NewRestoreCreateCommand(streams, f, g));
  cmd->AddCommand(NewRestoreHistoryCommand(streams, f, g));
  cmd->AddCommand(NewRestoreLogCommand(streams, f, g));
  cmd->AddCommand(NewDeleteRestoreCommand(streams, f, g));
  cmd->AddCommand(NewDescribeRestoreCommand(streams, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::backup
