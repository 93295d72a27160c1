#include "cmd/manifest/apply.h"

#include <fmt/format.h>

#include <ostream>
#include <string>

#include "cmd/manifest/live_manifest.h"
#include "cmd/util/write_output.h"
#include "config/product_names.h"
#include "util/error_list.h"

namespace tarvex::cmd::manifest {
namespace {

constexpr char kApplyShort[] = "Load the configuration found at PATH, and apply it to the cluster.";

// Nothing is carried into the cluster yet: say so, so that "apply" is not
// taken for a change made.
constexpr char kNothingAppliedWarning[] =
    "Warning: the update is allowed; nothing was changed in the cluster (use --dry-run to see what would "
    "change)\n";

}  // namespace

util::Status printDryRun(const apis::Manifest& desired, const apis::Manifest& live, std::ostream& out) {
  std::string listing;
  for (const std::string& name : config::ProductNames()) {
    auto d = desired.GetProduct(name);
    auto l = live.GetProduct(name);
    if (!d.ok()) return d.error();
    if (!l.ok()) return l.error();
    const char* change = nullptr;
    if (*d != nullptr && *l == nullptr) {
      change = "created";
    } else if (*d != nullptr && !apis::ProductsEqual(**d, **l)) {
      change = "updated";
    } else if (*d == nullptr && *l != nullptr) {
      change = "deleted";
    }
    if (change != nullptr) listing += fmt::format("{} {} (dry-run)\n", name, change);
  }
  util::Status written = WriteOutput(out, listing);
  if (!written.ok()) return util::Wrapf(written.error(), "cannot write the dry-run listing: {}");
  return util::Ok();
}

util::Status applyManifestOptions::Complete(const cli::Args& args) {
  path = args.at(0);
  if (!filePath.empty()) loader.depsLoader = std::make_shared<deps::FileDependencyGraph>(filePath);
  return util::Ok();
}

util::Status applyManifestOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto manifests, loadDesiredAndLive(loader, factory, observerGetter, path));
  util::ErrorList refused = loader.validateUpdate(manifests.desired, manifests.live);
  if (!refused.empty()) return util::Aggregate(refused);
  if (dryRun) return printDryRun(manifests.desired, manifests.live, streams.Out);
  streams.Err << kNothingAppliedWarning;
  streams.Err.flush();
  return util::Ok();
}

std::unique_ptr<cli::Command> NewApplyCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                              cmd::GlobalOptions&) {
  auto o = std::make_shared<applyManifestOptions>(streams, f);
  o->loader.updaterGetter = [](const std::string& name) { return extensions::GetUpdater(name); };
  o->observerGetter = [](const std::string& name) { return extensions::GetObserver(name); };

  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "apply PATH";
  cmd->short_desc = kApplyShort;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  cmd->Flags().String(&o->filePath, "dependencies", "", "mandatory path to dependencies graph file");
  cmd->Flags().Bool(&o->dryRun, "dry-run", "",
                    "if true, just print the result of the command, without applying it");
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::manifest
