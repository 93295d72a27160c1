#pragma once

#include <memory>

#include "cmd/backup/deletion.h"

namespace tarvex::cmd::backup {

// The options of `snapshot delete (name | --all)`.
struct deleteOptions : deletionOptions {
  deleteOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewDeleteCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
