#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::sso {

// The value of --type: only connector types with an example are accepted.
class connectorType : public cli::Value {
 public:
  explicit connectorType(std::string value) : value_(std::move(value)) {}
  std::string String() const override { return value_; }
  util::Status Set(const std::string& text) override;
  std::string Type() const override { return "connector-type"; }
  std::vector<std::string> Choices() const override;

 private:
  std::string value_;
};

struct genConnectorOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;  // none of the sso commands asks it for a client
  sso::connectorType connectorType{"ldap"};

  util::Status Run() const;
};

std::unique_ptr<cli::Command> NewGenConnectorCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                     factory::Factory& f, GlobalOptions& g);

}  // namespace tarvex::cmd::sso
