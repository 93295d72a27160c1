#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// The options of `snapshot delete (name | --all)`.
struct deleteOptions {
  deleteOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string namespace_;
  bool all = false;
  bool force = false;
  std::vector<std::string> names;

  util::Status Complete(const cli::Args& args);
  // Names or --all, exactly one of them.
  util::Status Validate();
  util::Status Run();
};

std::unique_ptr<cli::Command> NewDeleteCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
