#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::sso {

// The sample Argo CD RBAC policy (CSV): an org-admin, a read-only and a
// developer role, and the groups "admins", "developers" and "readonly"
// bound to them.
extern const std::string_view kExampleRBACPolicy;

struct genRBACOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;

  util::Status Run() const;
};

std::unique_ptr<cli::Command> NewGenRBACCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                GlobalOptions& g);

}  // namespace tarvex::cmd::sso
