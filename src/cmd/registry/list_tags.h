#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/registry/output_format.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::registry {

struct listImageTagsOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  bool noHeaders = false;
  outputFormat output{};
  // Only the repositories whose name begins with it ("" lists them all).
  std::string repository{};
  // Each tag's manifest digest beside it; -o wide is the table with them.
  bool showDigests = false;

  // Reads every repository and tag of the registry and prints them.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewListImageTagsCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                      cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::registry
