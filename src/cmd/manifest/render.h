#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "apis/manifest.h"
#include "cmd/manifest/manifest_loader.h"
#include "cmd/manifest/output_format.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::manifest {

struct renderManifestOptions {
  renderManifestOptions(cmd::IOStreams streams, factory::Factory& f) : streams(streams), factory(f) {}

  manifestLoaderOptions loader = newManifestLoaderOptions();
  cmd::IOStreams streams;
  factory::Factory& factory;
  outputFormat output;
  std::string filePath;

  // Runs the pipeline on path and prints the result in the chosen format;
  // nothing is printed unless the pipeline succeeded.
  util::Status Run(const std::string& path);
};

// The merged values of every writer, printed as YAML with sorted keys;
// nothing at all when there are no values.
util::Status writeValues(const extensions::WritersGetter& writers, const apis::Manifest& manifest,
                         std::ostream& out);

}  // namespace tarvex::cmd::manifest
