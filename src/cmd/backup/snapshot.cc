#include "cmd/backup/snapshot.h"

#include "cmd/backup/backup.h"
#include "cmd/backup/delete.h"
#include "cmd/backup/list.h"
#include "cmd/backup/name_completion.h"
#include "cmd/backup/restore.h"

namespace tarvex::cmd::backup {

std::unique_ptr<cli::Command> NewSnapshotCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "snapshot";
  cmd->short_desc = "Manage snapshots";
  cmd->args = cli::NoArgs();
  cmd->AddCommand(NewBackupCommand(streams, f, g));
  cmd->AddCommand(NewRestoreCommand(streams, f, g));
  cmd->AddCommand(NewListCommand(streams, f, g));
  cmd->AddCommand(NewDeleteCommand(streams, f, g));
  CompleteNamespaceFlags(*cmd, f);
  return cmd;
}

}  // namespace tarvex::cmd::backup
