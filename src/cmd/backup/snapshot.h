#pragma once

// The snapshot group: backups, the periodic schedule and restores through
// Velero.

#include <memory>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// snapshot: backup, restore, list, delete. The global options are passed on
// and not read.
std::unique_ptr<cli::Command> NewSnapshotCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
