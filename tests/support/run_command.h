#pragma once

// Runs one of our command groups in this process as the binary would run
// "tarvexctl GROUP ...": the group built over fresh streams under a root
// command named "tarvexctl", the command line parsed and run, what it
// printed kept.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::testing {

struct CommandRun {
  util::Status status;
  std::string out;
  std::string err;
};

// A group constructor: NewHealthCommand, NewManifestCommand, ...
using GroupBuilder = std::function<std::unique_ptr<cli::Command>(const cmd::IOStreams& streams,
                                                                 factory::Factory& f, cmd::GlobalOptions& g)>;

struct RunCommandOptions {
  // The root's own setting; the binary's root prints usage after errors.
  bool silenceUsage = false;
};

// args: the command line after "tarvexctl", the group's name first.
CommandRun RunCommand(const GroupBuilder& group, factory::Factory& f, const cli::Args& args,
                      const RunCommandOptions& options = {});

}  // namespace tarvex::testing
