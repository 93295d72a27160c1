#include "cmd/registry/cleanup.h"

#include <fmt/format.h>

#include <ostream>

#include "cmd/registry/printable.h"
#include "cncf/registry/client.h"
#include "cncf/registry/image_manifest.h"
#include "cncf/registry/tag_selection.h"

namespace tarvex::cmd::registry {
namespace {

constexpr char kCleanupShort[] = "Remove unused images from docker registry after upgrade";
constexpr char kCleanupExample[] = R"(  # See which tags the new release no longer needs
  tarvexctl registry cleanup --manifest images.json --dry-run

  # Delete them
  tarvexctl registry cleanup --manifest images.json)";

}  // namespace

util::Status registryCleanupOptions::Run() {
  auto client = factory.RegistryClient();
  if (!client.ok()) return util::Wrapf(client.error(), "could not get registry client: {}");
  auto entries = loader(manifest);
  if (!entries.ok()) return entries.error();
  auto tags = (*client)->GetTags();
  if (!tags.ok()) return util::Wrapf(tags.error(), "could not get tags: {}");
  Tags doomed = cleanup(tags->GetTagList(), *entries);
  bool failed = false;
  for (const auto& tag : doomed) {
    // One line per tag, whatever the registry put into the tag or its error.
    if (dryRun) {
      streams.Out << fmt::format("{} deleted (dry run)\n", printable(tag));
    } else if (auto deleted = (*client)->DeleteTag(tag); deleted.ok()) {
      streams.Out << fmt::format("{} deleted\n", printable(tag));
    } else {
      streams.Out << fmt::format("failed to delete {}: {}\n", printable(tag),
                                 printable(deleted.error().Message()));
      failed = true;
    }
    streams.Out.flush();
  }
  if (failed) return util::Error::New("failed to delete tags");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewRegistryCleanupCommand(std::istream& in, std::ostream& out,
                                                        std::ostream& err, factory::Factory& f,
                                                        cmd::GlobalOptions&) {
  auto o = std::make_shared<registryCleanupOptions>(registryCleanupOptions{
      {in, out, err}, f, "", false, cncf::registry::LoadManifest, cncf::registry::GetCleanupTagsList});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "cleanup";
  cmd->short_desc = kCleanupShort;
  cmd->example = kCleanupExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->Flags().String(&o->manifest, "manifest", "", "path to docker image manifest");
  cmd->Flags().MarkRequired("manifest");
  cmd->Flags().Bool(&o->dryRun, "dry-run", "",
                    "if true, just print the list of tags to be deleted, without performing the cleanup");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::registry
