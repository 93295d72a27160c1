#include "cmd/sso/generate_connector.h"

#include <map>
#include <ostream>

#include "cmd/sso/ldap_example.h"
#include "cmd/sso/write_example.h"

namespace tarvex::cmd::sso {
namespace {

const std::map<std::string, std::string_view>& examples() {
  static const std::map<std::string, std::string_view> table = {{"ldap", kLDAPConnectorExample}};
  return table;
}

constexpr char kGenerateConnectorShort[] = "Generate configuration files for Dex connectors";
constexpr char kGenerateConnectorLong[] = R"(
Use this command to generate an empty Dex connector configuration containing
all the fields possible for a connector of a given type.
For a complete list of valid connector types and more information about each
field, visit the Dex connector docs at https://dexidp.io/docs/connectors/
)";

constexpr char kGenerateConnectorExample[] = R"(
Generate an empty configuration for an LDAP connector:

  tarvexctl sso generate-connector -t ldap
)";

}  // namespace

std::vector<std::string> connectorTypes() {
  std::vector<std::string> names;
  for (const auto& [name, _] : examples()) names.push_back(name);
  return names;
}

connectorType::connectorType(std::string value)
    : ChoiceValue(connectorTypes(), std::move(value), "type", "connector-type") {}

util::Status genConnectorOptions::Run() const {
  auto status = writeExample(streams.Out, examples().at(connectorType.String()));
  if (!status.ok()) return util::Wrapf(status.error(), "failed to write the example connector: {}");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewGenConnectorCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                     GlobalOptions&) {
  auto o = std::make_shared<genConnectorOptions>(genConnectorOptions{.streams = streams, .factory = f});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "generate-connector";
  cmd->short_desc = kGenerateConnectorShort;
  cmd->long_desc = kGenerateConnectorLong;
  cmd->example = kGenerateConnectorExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->Flags().Var(&o->connectorType, "type", "t", "the type of connector");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::sso
