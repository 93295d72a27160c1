#include "cmd/backup/delete.h"

#include "cmd/backup/name_completion.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

const deletionKind kBackupDeletion{
    .use = "delete (name | --all)",
    .shortDesc = "Delete the snapshot backup",
    .longDesc = "",
    .namespaceHelp = "namespace scope for the backups (default velero)",
    .allHelp = "Delete all the snapshots",
    .forceHelp = "Forcibly delete the snapshot without confirmation",
    .argumentRule = "delete command exactly accept one of: specific backup name(s) or --all flag",
    .question = "Are you sure you want to delete backup? [y/n]\n",
    .failure = "could not delete backup",
    .call =
        [](bk::Interface& client, bool all, const std::vector<std::string>& names) {
          return client.DeleteBackups({
              [all](bk::deleteOptions& o) { o.all = all; },
              [names](bk::deleteOptions& o) { o.names = names; },
          });
        },
};

}  // namespace

// Without -n the client keeps its own namespace.
deleteOptions::deleteOptions(cmd::IOStreams s, factory::Factory& f)
    : deletionOptions(s, f, kBackupDeletion, "") {}

std::unique_ptr<cli::Command> NewDeleteCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions&) {
  auto cmd = newDeletionCommand(std::make_shared<deleteOptions>(streams, f));
  cmd->valid_args_function = CompleteBackupNames(f);
  return cmd;
}

}  // namespace tarvex::cmd::backup
