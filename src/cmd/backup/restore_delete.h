#pragma once

#include <memory>

#include "cmd/backup/deletion.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore delete (NAME | --all)`.
struct deleteRestoreOptions : deletionOptions {
  deleteRestoreOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewDeleteRestoreCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                      cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
