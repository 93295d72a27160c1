#include "cmd/backup/backup.h"

#include "cmd/backup/backup_create.h"
#include "cmd/backup/backup_describe.h"
#include "cmd/backup/backup_disable.h"
#include "cmd/backup/backup_enable.h"

namespace tarvex::cmd::backup {

std::unique_ptr<cli::Command> NewBackupCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "backup";
  cmd->short_desc = "Back up the snapshot of Ferro Suite";
  cmd->args = cli::NoArgs();
  cmd->AddCommand(NewCreateCommand(streams, f, g));
  cmd->AddCommand(NewEnableCommand(streams, f, g));
  cmd->AddCommand(NewDisableCommand(streams, f, g));
  cmd->AddCommand(NewDescribeCommand(streams, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::backup
