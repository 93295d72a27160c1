#pragma once

#include <iosfwd>
#include <memory>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::sso {

// The "sso" group: generate-connector, generate-rbac and generate-overlays.
// It works on local files only and never asks the factory for a client.
std::unique_ptr<cli::Command> NewSSOCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                            GlobalOptions& g);

}  // namespace tarvex::cmd::sso
