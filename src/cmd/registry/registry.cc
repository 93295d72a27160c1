#include "cmd/registry/registry.h"

#include "cmd/registry/cleanup.h"
#include "cmd/registry/list_tags.h"
#include "cmd/registry/validate.h"

namespace tarvex::cmd::registry {
namespace {
constexpr char kRegistryShort[] = "Manage the docker registry server";
}  // namespace

std::unique_ptr<cli::Command> NewRegistryCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "registry";
  cmd->short_desc = kRegistryShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->AddCommand(NewListImageTagsCommand(streams, f, g));
  cmd->AddCommand(NewValidateRegistryCommand(streams, f, g));
  cmd->AddCommand(NewRegistryCleanupCommand(streams, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::registry
