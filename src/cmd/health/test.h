#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "cli/command.h"
#include "cmd/health/report_output.h"
#include "cmd/health/waiting_line.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "health/tester.h"

namespace tarvex::cmd::health {

using Testers = std::vector<std::unique_ptr<tarvex::health::Tester>>;
using TestersGetterFunc = std::function<util::Result<Testers>(factory::Factory&)>;

// The probes of "health test": Gatekeeper, Istio.
util::Result<Testers> testersGetter(factory::Factory& f);

struct testOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  TestersGetterFunc testersGetter;
  // --output: "text" (the default), "json" or "yaml".
  reportOutputFormat output{};
  // Whether the error stream is a terminal, where a line shows what each
  // test waits for.
  std::function<bool(const std::ostream&)> errIsTerminal = stderrIsTerminal;

  // Prints every finding of every probe, then fails when any was not healthy.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewTestCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                             cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::health
