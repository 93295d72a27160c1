#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "apis/manifest.h"
#include "cli/command.h"
#include "cmd/manifest/manifest_loader.h"
#include "cmd/manifest/output_format.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::manifest {

struct renderManifestOptions {
  renderManifestOptions(cmd::IOStreams streams, factory::Factory& f) : streams(streams), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  manifestLoaderOptions loader = newManifestLoaderOptions();
  outputFormat output;
  std::string filePath;  // --dependencies
  std::string path;      // the configuration file, the one argument

  // Takes the configuration path from args and the graph file from
  // --dependencies when given.
  util::Status Complete(const cli::Args& args);
  // Runs the pipeline on path and prints the result in the chosen format;
  // nothing is printed unless the pipeline succeeded.
  util::Status Run();
};

// The merged values of every writer, printed as YAML with sorted keys;
// nothing at all when there are no values.
util::Status writeValues(const extensions::WritersGetter& writers, const apis::Manifest& manifest,
                         std::ostream& out);

std::unique_ptr<cli::Command> NewRenderCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::manifest
