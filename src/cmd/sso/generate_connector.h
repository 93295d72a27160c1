#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/choice_value.h"
#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::sso {

// The value of --type: only connector types with an example are accepted.
class connectorType : public cli::ChoiceValue {
 public:
  explicit connectorType(std::string value);
};

struct genConnectorOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;  // none of the sso commands asks it for a client
  sso::connectorType connectorType{"ldap"};

  util::Status Run() const;
};

std::unique_ptr<cli::Command> NewGenConnectorCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                     GlobalOptions& g);

}  // namespace tarvex::cmd::sso
