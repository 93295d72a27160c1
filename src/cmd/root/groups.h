#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "util/error.h"

namespace tarvex::cmd {

// Start-up registration of the product handlers, before the root command is
// built; a refused registration stops the process.
util::Status RegisterHandlers();

// The command group the arguments name, when they name one before anything
// else the root would have to read itself (its help, an unknown flag, a
// misspelt group): "version" for `--context x version`, empty for `--help`,
// `help manifest` or `manfest`.
std::string_view RequestedGroup(const cli::Args& args);

// Whether building `group` (empty: every group) needs the product handlers.
bool GroupNeedsHandlers(std::string_view group);

// Adds the command groups in the order registry, version, manifest,
// snapshot, sso, health (help lists them alphabetically); with `only` set,
// just that group. A process runs one command, so building the other groups'
// trees (and tearing them down) would be most of the work of a short command.
void AddCommandGroups(cli::Command& root, const cmd::IOStreams& streams, factory::Factory& f,
                      GlobalOptions& g, std::string_view only = {});

}  // namespace tarvex::cmd
