#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "cli/command.h"
#include "cmd/health/report_output.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "health/checker.h"

namespace tarvex::cmd::health {

using Checkers = std::vector<std::unique_ptr<tarvex::health::Checker>>;
using CheckersGetterFunc = std::function<util::Result<Checkers>(factory::Factory&)>;

// The probes of "health check": Cilium, nodes, etcd, Istio.
util::Result<Checkers> CheckersGetter(factory::Factory& f);

struct checkOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  CheckersGetterFunc checkersGetter;
  // --output: "text" (the default), "json" or "yaml".
  reportOutputFormat output{};

  // Prints every finding of every probe, then fails when any was not healthy.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewCheckCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                              cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::health
