#pragma once

#include <iosfwd>
#include <memory>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::manifest {

// The "manifest" group: render and list-applications, over the process's
// registries (filled before the root command is built).
std::unique_ptr<cli::Command> NewManifestCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::manifest
