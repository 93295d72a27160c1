#include "cmd/backup/restore_delete.h"

#include "cmd/backup/name_completion.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

const deletionKind kRestoreDeletion{
    .use = "delete (NAME | --all)",
    .shortDesc = "Delete the restore history",
    .longDesc =
        "Delete the specified restore history or all the restore history\n\n"
        "The NAME denotes the restore history name\n",
    .namespaceHelp = "Namespace scope for the restore history",
    .allHelp = "Delete all the restore histories",
    .forceHelp = "Forcibly delete the restore history without confirmation",
    .argumentRule = "delete command exactly accept one of: specific restore name(s) or --all flag",
    .question = "Are you sure you want to delete restore history? [y/n]\n",
    .failure = "could not delete restore history",
    .call =
        [](bk::Interface& client, bool all, const std::vector<std::string>& names) {
          return client.DeleteRestores({
              [all](bk::deleteRestoreOptions& o) { o.all = all; },
              [names](bk::deleteRestoreOptions& o) { o.names = names; },
          });
        },
};

}  // namespace

deleteRestoreOptions::deleteRestoreOptions(cmd::IOStreams s, factory::Factory& f)
    : deletionOptions(s, f, kRestoreDeletion, "velero") {}

std::unique_ptr<cli::Command> NewDeleteRestoreCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                      cmd::GlobalOptions&) {
  auto cmd = newDeletionCommand(std::make_shared<deleteRestoreOptions>(streams, f));
  cmd->valid_args_function = CompleteRestoreNames(f);
  return cmd;
}

}  // namespace tarvex::cmd::backup
