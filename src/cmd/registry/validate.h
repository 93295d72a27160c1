#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/registry/manifest_funcs.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::registry {

struct validateRegistryOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string manifest{};
  manifestLoader loader{};
  tagsValidator validator{};

  // Prints "yes" when every image of the manifest is in the registry
  // (an image named by digest is looked up by it); otherwise names each
  // missing one on the error stream, prints "no" and fails.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewValidateRegistryCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                         cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::registry
