#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/choice_value.h"
#include "cli/command.h"
#include "cmd/manifest/manifest_loader.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::manifest {

// The --output value of list-applications: exactly "table", "json" or "yaml".
class applicationListFormat : public cli::ChoiceValue {
 public:
  applicationListFormat() : ChoiceValue({"table", "json", "yaml"}, "table", "output", "string") {}
};

struct listApplicationsOptions {
  listApplicationsOptions(cmd::IOStreams streams, factory::Factory& f) : streams(streams), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  manifestLoaderOptions loader = newManifestLoaderOptions();
  std::string filePath;  // --dependencies
  bool noHeaders = false;
  applicationListFormat output;  // --output
  std::string path;              // the configuration file, the one argument

  // Takes the configuration path from args and the graph file from
  // --dependencies when given.
  util::Status Complete(const cli::Args& args);
  // Prints the Argo CD applications the configuration at path implies,
  // sorted, one per line, or as {"applications": [...]} in JSON or YAML.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewListApplicationsCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                         cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::manifest
