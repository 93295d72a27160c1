#include "cmd/sso/sso.h"

#include "cmd/sso/generate_connector.h"
#include "cmd/sso/generate_overlays.h"
#include "cmd/sso/generate_rbac.h"

namespace tarvex::cmd::sso {
namespace {

constexpr char kSSOShort[] = "Manage SSO for Plinthor components";

}  // namespace

std::unique_ptr<cli::Command> NewSSOCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                            factory::Factory& f, GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "sso";
  cmd->short_desc = kSSOShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->AddCommand(NewGenConnectorCommand(in, out, err, f, g));
  cmd->AddCommand(NewGenRBACCommand(in, out, err, f, g));
  cmd->AddCommand(NewGenOverlaysCommand(in, out, err, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::sso
