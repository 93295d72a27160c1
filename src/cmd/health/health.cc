#include "cmd/health/health.h"

#include "cmd/health/check.h"
#include "cmd/health/test.h"

namespace tarvex::cmd::health {
namespace {

constexpr char kHealthShort[] = "Print the health of a component";

}  // namespace

std::unique_ptr<cli::Command> NewHealthCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "health";
  cmd->short_desc = kHealthShort;
  cmd->args = cli::NoArgs();
  cmd->AddCommand(NewCheckCommand(streams, f, g));
  cmd->AddCommand(NewTestCommand(streams, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::health
