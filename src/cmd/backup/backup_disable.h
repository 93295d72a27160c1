#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "secrets/backup_config.h"

namespace tarvex::cmd::backup {

// The options of `snapshot backup disable`.
struct disableOptions {
  disableOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string namespace_ = "velero";
  secrets::DRConfig config;

  util::Status Run();
};

std::unique_ptr<cli::Command> NewDisableCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
