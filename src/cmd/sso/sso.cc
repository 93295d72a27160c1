#include "cmd/sso/sso.h"

#include "cmd/sso/generate_connector.h"
#include "cmd/sso/generate_overlays.h"
#include "cmd/sso/generate_rbac.h"

namespace tarvex::cmd::sso {
namespace {

constexpr char kSSOShort[] = "Manage SSO for Plinthor components";

}  // namespace

std::unique_ptr<cli::Command> NewSSOCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                            GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "sso";
  cmd->short_desc = kSSOShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->AddCommand(NewGenConnectorCommand(streams, f, g));
  cmd->AddCommand(NewGenRBACCommand(streams, f, g));
  cmd->AddCommand(NewGenOverlaysCommand(streams, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::sso
