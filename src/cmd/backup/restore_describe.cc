#include "cmd/backup/restore_describe.h"

#include "cmd/backup/description.h"
#include "cmd/backup/name_completion.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

const describingKind kRestoreDescribing{
    .shortDesc = "Show the details of a restore",
    .longDesc =
        "Show the details of a restore: its source backup, phase, errors and warnings, validation "
        "errors, progress, what it takes in and leaves out, and its times\n\nNAME is the name of the "
        "restore",
    .example =
        "  tarvexctl snapshot restore describe after-incident\n"
        "  tarvexctl snapshot restore describe after-incident -o yaml",
    .failure = "could not describe restore",
    .get = [](bk::Interface& client, const std::string& name) { return client.RestoreObject(name); },
    .rows = restoreDescription,
};

}  // namespace

describeRestoreOptions::describeRestoreOptions(cmd::IOStreams s, factory::Factory& f)
    : describingOptions(s, f, kRestoreDescribing) {}

std::unique_ptr<cli::Command> NewDescribeRestoreCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                        cmd::GlobalOptions&) {
  auto cmd = newDescribingCommand(std::make_shared<describeRestoreOptions>(streams, f));
  cmd->valid_args_function = CompleteRestoreNames(f, 1);
  return cmd;
}

}  // namespace tarvex::cmd::backup
