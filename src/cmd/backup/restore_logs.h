#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore logs NAME`.
struct restoreLogOptions {
  restoreLogOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string name;
  std::string namespace_ = "velero";
  // How long Velero may take to answer the download request.
  std::chrono::nanoseconds timeout = std::chrono::minutes(1);

  util::Status Complete(const cli::Args& args);
  util::Status Validate();
  util::Status Run();
};

std::unique_ptr<cli::Command> NewRestoreLogCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                   cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
