#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/registry/manifest_funcs.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::registry {

struct registryCleanupOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string manifest{};
  bool dryRun = false;
  manifestLoader loader{};
  cleanupSelector cleanup{};
  // Called between the plan and the deletions; tests change the registry
  // there as another client's push would.
  std::function<void()> afterPlan{};

  // Deletes the tags of the manifest's repositories that the manifest does
  // not name (only lists them with dryRun), except those whose image the
  // manifest keeps, which are named on the error stream; a failed deletion
  // is reported on its own line and the rest are still tried. A tag pushed
  // again between plan and deletion is left alone and named on the error
  // stream.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewRegistryCleanupCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                        cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::registry
