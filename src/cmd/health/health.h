#pragma once

#include <iosfwd>
#include <memory>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::health {

// The "health" group with "check" and "test".
std::unique_ptr<cli::Command> NewHealthCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::health
