#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include "cli/command.h"

namespace tarvex::cmd {

// Builds the root command over the three streams, with the global flags and
// every command group, or only the one named (see RequestedGroup).
std::unique_ptr<cli::Command> NewRootCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             std::string_view only_group = {});

// The entry point: registers the product handlers where the command needs
// them, builds the root command (only the group argv names, when it names
// one), runs it with argv, and returns the process's exit status.
int Main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tarvex::cmd
