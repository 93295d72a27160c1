#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cmd/backup/creation.h"

namespace tarvex::cmd::backup {

// The options of `snapshot backup create NAME`.
struct createOptions : creationOptions {
  createOptions(cmd::IOStreams s, factory::Factory& f);

  std::chrono::nanoseconds ttl = std::chrono::hours(24 * 365);
  std::chrono::nanoseconds csiSnapshotTimeout = std::chrono::hours(2);

  util::Status Run();

 private:
  void logFlagValues(const std::vector<std::string>& excluded) const;
};

// Used when no namespaces are excluded on the command line and the
// disaster-recovery settings cannot be read.
extern const std::vector<std::string> kDefaultExcludedNamespaces;

std::unique_ptr<cli::Command> NewCreateCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
