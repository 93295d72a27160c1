#pragma once

#include <iosfwd>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "util/error.h"

namespace tarvex::cmd {

// Start-up registration of the product handlers, before the root command is
// built; a refused registration stops the process.
util::Status RegisterHandlers();

// Adds the command groups in the order registry, version, manifest,
// snapshot, sso, health; help lists them alphabetically.
void AddCommandGroups(cli::Command& root, std::istream& in, std::ostream& out, std::ostream& err,
                      factory::Factory& f, GlobalOptions& g);

}  // namespace tarvex::cmd
