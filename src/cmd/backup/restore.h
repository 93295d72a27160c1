#pragma once

#include <memory>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// snapshot restore: create, history, logs, delete.
std::unique_ptr<cli::Command> NewRestoreCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
