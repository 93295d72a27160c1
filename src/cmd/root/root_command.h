#pragma once

#include <iosfwd>
#include <memory>

#include "cli/command.h"

namespace tarvex::cmd {

// Builds the root command over the three streams, with the global flags and
// every command group.
std::unique_ptr<cli::Command> NewRootCommand(std::istream& in, std::ostream& out, std::ostream& err);

// The entry point: registers the product handlers, builds the root command,
// runs it with argv, and returns the process's exit status.
int Main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tarvex::cmd
