#pragma once

// The pipeline every manifest command runs: load and merge the configuration
// file, run the raw validators, create the enabled products' records, let
// each creator fill its record, check the dependency graph and run the
// Manifest validators. Validation steps collect all their errors first.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "apis/manifest.h"
#include "config/file_config.h"
#include "config/raw_config.h"
#include "deps/dependency_graph.h"
#include "deps/dependency_loader.h"
#include "extensions/registry.h"
#include "util/error.h"
#include "util/error_list.h"

namespace tarvex::cmd::manifest {

// The Manifest with empty records and the configuration it came from; both
// absent when there are errors.
struct loadedManifest {
  std::optional<apis::Manifest> manifest;
  std::optional<config::RawConfig> raw;
  util::ErrorList errors;
};

// The filled, checked Manifest and its graph; both absent on errors.
struct validatedManifest {
  std::optional<apis::Manifest> manifest;
  std::optional<deps::DependencyGraph> graph;
  util::ErrorList errors;
};

// What a manifest command hands the pipeline; built with the command and
// used for one run.
struct manifestLoaderOptions {
  std::shared_ptr<config::Getter> loader;
  extensions::ValidatorsGetter validatorsGetter;
  extensions::RawValidatorsGetter rawValidatorsGetter;
  extensions::CreatorGetter creatorGetter;
  // Absent: the graph is built from the Manifest's own products.
  std::shared_ptr<deps::DependencyLoader> depsLoader;
  // Set by render only.
  extensions::WritersGetter writersGetter;
  // Set by apply only.
  extensions::UpdaterGetter updaterGetter;
  // Where the configuration file's unknown keys are named; unreported when
  // null. The commands point it at their error stream.
  std::ostream* warnings = nullptr;

  loadedManifest loadManifest(const std::string& path);
  validatedManifest loadAndValidateManifest(const std::string& path);
  // The graph from depsLoader (or, when absent, from the Manifest, which then
  // stays the loader for the rest of the run), checked against the Manifest,
  // then the Manifest validators.
  std::pair<std::optional<deps::DependencyGraph>, util::ErrorList> validateManifest(
      const apis::Manifest& manifest);
  // The updaters' errors for every product present on both sides.
  util::ErrorList validateUpdate(const apis::Manifest& desired, const apis::Manifest& live);
};

// Options over a fresh FileConfig and the process's registries, without
// writers or updaters.
manifestLoaderOptions newManifestLoaderOptions();

// Product names, infrastructure applications and provider roles: the names a
// dependency may have.
std::vector<std::string> allowedDependencyNames();

// The Manifest as one YAML document; an absent Manifest writes nothing.
util::Status encodeYAMLManifest(const apis::Manifest* manifest, std::ostream& out);

}  // namespace tarvex::cmd::manifest
