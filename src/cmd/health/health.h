#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "health/checker.h"
#include "health/tester.h"

namespace tarvex::cmd::health {

using Checkers = std::vector<std::unique_ptr<tarvex::health::Checker>>;
using Testers = std::vector<std::unique_ptr<tarvex::health::Tester>>;
using CheckersGetterFunc = std::function<util::Result<Checkers>(factory::Factory&)>;
using TestersGetterFunc = std::function<util::Result<Testers>(factory::Factory&)>;

// The "health" group with "check" and "test".
std::unique_ptr<cli::Command> NewHealthCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions& g);

std::unique_ptr<cli::Command> NewCheckCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                              factory::Factory& f, cmd::GlobalOptions& g);
std::unique_ptr<cli::Command> NewTestCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             factory::Factory& f, cmd::GlobalOptions& g);

// The probes of "health check": Cilium, nodes, etcd, Istio.
util::Result<Checkers> CheckersGetter(factory::Factory& f);
// The probes of "health test": Gatekeeper, Istio.
util::Result<Testers> testersGetter(factory::Factory& f);

// What each command's run action does, with the probes its getter gives.
struct checkOptions {
  factory::Factory& factory;
  IOStreams ioStreams;
  CheckersGetterFunc checkersGetter;
  util::Status run();
};

struct testOptions {
  factory::Factory& factory;
  IOStreams ioStreams;
  TestersGetterFunc testersGetter;
  util::Status run();
};

}  // namespace tarvex::cmd::health
