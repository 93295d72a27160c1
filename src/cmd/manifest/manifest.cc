#include "cmd/manifest/manifest.h"

#include "cmd/manifest/apply.h"
#include "cmd/manifest/diff.h"
#include "cmd/manifest/list_applications.h"
#include "cmd/manifest/render.h"

namespace tarvex::cmd::manifest {
namespace {

constexpr char kManifestShort[] = "Manage file based manifest or desired configuration";

}  // namespace

std::unique_ptr<cli::Command> NewManifestCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "manifest";
  cmd->short_desc = kManifestShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->AddCommand(NewRenderCommand(streams, f, g));
  cmd->AddCommand(NewListApplicationsCommand(streams, f, g));
  cmd->AddCommand(NewDiffCommand(streams, f, g));
  cmd->AddCommand(NewApplyCommand(streams, f, g));
  return cmd;
}

}  // namespace tarvex::cmd::manifest
