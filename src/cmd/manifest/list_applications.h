#pragma once

#include <string>

#include "cmd/manifest/manifest_loader.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::manifest {

struct listApplicationsOptions {
  listApplicationsOptions(cmd::IOStreams streams, factory::Factory& f) : streams(streams), factory(f) {}

  manifestLoaderOptions loader = newManifestLoaderOptions();
  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string filePath;
  bool noHeaders = false;

  // Prints the Argo CD applications the configuration at path implies,
  // sorted, one per line.
  util::Status Run(const std::string& path);
};

}  // namespace tarvex::cmd::manifest
