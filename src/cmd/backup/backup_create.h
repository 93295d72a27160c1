#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/backup/progress_line.h"
#include "cmd/backup/util/customvar/optional_bool_ptr.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// The options of `snapshot backup create NAME`.
struct createOptions {
  createOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string name;
  std::string namespace_ = "velero";
  bool wait = false;
  std::vector<std::string> excludeNamespaces;
  std::vector<std::string> includeNamespaces;
  std::vector<std::string> excludeResources;
  std::vector<std::string> includeResources;
  customvar::OptionalBoolPtr includeClusterResources{true};
  std::chrono::nanoseconds ttl = std::chrono::hours(24 * 365);
  std::chrono::nanoseconds csiSnapshotTimeout = std::chrono::hours(2);
  // Seams for the progress line.
  std::function<bool(const std::ostream&)> errIsTerminal = isTerminal;
  util::Clock* clock = &util::SystemClock();

  util::Status Complete(const cli::Args& args);
  util::Status Run();
};

// Used when no namespaces are excluded on the command line and the
// disaster-recovery settings cannot be read.
extern const std::vector<std::string> kDefaultExcludedNamespaces;

std::unique_ptr<cli::Command> NewCreateCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
