#pragma once

#include <iosfwd>
#include <memory>

#include "cli/command.h"
#include "cmd/registry/output_format.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::registry {

struct listImageTagsOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  bool noHeaders = false;
  outputFormat output;

  // Reads every repository and tag of the registry and prints them.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewListImageTagsCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                      factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::registry
