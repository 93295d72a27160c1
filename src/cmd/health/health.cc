#include "cmd/health/health.h"

namespace tarvex::cmd::health {

std::unique_ptr<cli::Command> NewHealthCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "health";
  cmd->short_desc = "Print the health of a component";
  cmd->args = cli::NoArgs();
  cmd->AddCommand(NewCheckCommand(in, out, err, f, g));
  cmd->AddCommand(NewTestCommand(in, out, err, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::health
