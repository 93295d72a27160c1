#include "cmd/health/health.h"

#include "cmd/health/check.h"
#include "cmd/health/test.h"

namespace tarvex::cmd::health {
namespace {

constexpr char kHealthShort[] = "Print the health of a component";

}  // namespace

std::unique_ptr<cli::Command> NewHealthCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "health";
  cmd->short_desc = kHealthShort;
  cmd->args = cli::NoArgs();
  cmd->AddCommand(NewCheckCommand(in, out, err, f, g));
  cmd->AddCommand(NewTestCommand(in, out, err, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::health
