#include "cmd/backup/backup_describe.h"

#include "cmd/backup/description.h"
#include "cmd/backup/name_completion.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

const describingKind kBackupDescribing{
    .shortDesc = "Show the details of a snapshot backup",
    .longDesc =
        "Show the details of a snapshot backup: its phase, errors and warnings, progress, what it takes "
        "in and leaves out, and its times\n\nNAME is the name of the backup",
    .example =
        "  tarvexctl snapshot backup describe nightly-20261231\n"
        "  tarvexctl snapshot backup describe nightly-20261231 -o json | jq -r .status.phase",
    .failure = "could not describe backup",
    .get = [](bk::Interface& client, const std::string& name) { return client.BackupObject(name); },
    .rows = backupDescription,
};

}  // namespace

describeOptions::describeOptions(cmd::IOStreams s, factory::Factory& f)
    : describingOptions(s, f, kBackupDescribing) {}

std::unique_ptr<cli::Command> NewDescribeCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions&) {
  auto cmd = newDescribingCommand(std::make_shared<describeOptions>(streams, f));
  cmd->valid_args_function = CompleteBackupNames(f, 1);
  return cmd;
}

}  // namespace tarvex::cmd::backup
