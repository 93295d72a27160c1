#pragma once

#include <iosfwd>
#include <memory>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::registry {

// The "registry" group: list-tags, validate and cleanup.
std::unique_ptr<cli::Command> NewRegistryCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::registry
