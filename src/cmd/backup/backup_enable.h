#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/backup/util/customvar/optional_bool_ptr.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "secrets/backup_config.h"

namespace tarvex::cmd::backup {

// The options of `snapshot backup enable`; the schedule itself comes from
// the disaster-recovery settings.
struct enableOptions {
  enableOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string namespace_ = "velero";
  std::chrono::nanoseconds csiSnapshotTimeout = std::chrono::hours(2);
  customvar::OptionalBoolPtr includeClusterResources{true};
  secrets::DRConfig config;

  util::Status Run();
};

std::unique_ptr<cli::Command> NewEnableCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
