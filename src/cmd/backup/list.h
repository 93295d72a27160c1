#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/backup/list_output.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// The options of `snapshot list`.
struct listOptions {
  listOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  bool noHeaders = false;
  std::string namespace_;  // empty: the client's own ("velero")
  listOutputFormat output;

  util::Status Run();
};

std::unique_ptr<cli::Command> NewListCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
