#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "apis/manifest.h"
#include "cli/command.h"
#include "cmd/manifest/manifest_loader.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::manifest {

struct applyManifestOptions {
  applyManifestOptions(cmd::IOStreams streams, factory::Factory& f) : factory(f), streams(streams) {}

  manifestLoaderOptions loader = newManifestLoaderOptions();
  factory::Factory& factory;
  cmd::IOStreams streams;
  extensions::ObserverGetter observerGetter;
  bool dryRun = false;
  std::string filePath;  // --dependencies
  std::string path;      // the configuration file, the one argument

  util::Status Complete(const cli::Args& args);
  // Checks that the live Manifest may become the desired one; with dryRun,
  // lists what would change. Nothing is changed in the cluster.
  util::Status Run();
};

// One line per product that would be created, updated or deleted, in product
// order: "<product> <created|updated|deleted> (dry-run)".
util::Status printDryRun(const apis::Manifest& desired, const apis::Manifest& live, std::ostream& out);

std::unique_ptr<cli::Command> NewApplyCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                              cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::manifest
