#include "cmd/registry/cleanup.h"

#include <fmt/format.h>

#include <ostream>

#include "cmd/registry/printable.h"
#include "cmd/util/write_output.h"
#include "cncf/registry/cleanup_plan.h"
#include "cncf/registry/client.h"
#include "cncf/registry/image_manifest.h"
#include "cncf/registry/tag_selection.h"
#include "util/go_quote.h"

namespace tarvex::cmd::registry {
namespace {

constexpr char kCleanupShort[] = "Remove unused images from docker registry after upgrade";
constexpr char kCleanupExample[] = R"(  # See which tags the new release no longer needs
  tarvexctl registry cleanup --manifest images.json --dry-run

  # Delete them
  tarvexctl registry cleanup --manifest images.json)";

// The line that records an event on the output; kept tags are told on the
// error stream instead, as they are not the cleanup's result. One line per
// event, whatever the registry put into a tag or its error text.
std::string outputLine(const cncf::registry::CleanupEvent& e, bool dryRun) {
  using Kind = cncf::registry::CleanupEvent::Kind;
  std::string tag = printable(e.Tag);
  switch (e.What) {
    case Kind::Deleted:
      return dryRun ? fmt::format("{} deleted (dry run)\n", tag) : fmt::format("{} deleted\n", tag);
    case Kind::DeletedWith:
      return dryRun ? fmt::format("{} deleted (dry run)\n", tag)
                    : fmt::format("{} deleted (with {})\n", tag, printable(e.Other));
    case Kind::Failed:
      return fmt::format("failed to delete {}: {}\n", tag, printable(e.Error));
    case Kind::Kept:
    case Kind::Changed:
      break;
  }
  return "";
}

}  // namespace

util::Status registryCleanupOptions::Run() {
  using Kind = cncf::registry::CleanupEvent::Kind;
  auto client = factory.RegistryClient();
  if (!client.ok()) return util::Wrapf(client.error(), "could not get registry client: {}");
  TARVEX_ASSIGN_OR_RETURN(auto entries, loader(manifest));
  auto tags = (*client)->GetTags();
  if (!tags.ok()) return util::Wrapf(tags.error(), "could not get tags: {}");
  Tags registryTags = tags->GetTagList();
  Tags doomed = cleanup(registryTags, entries);
  if (doomed.empty()) {
    streams.Err << "nothing to delete: every tag in the named repositories is in the manifest\n";
    streams.Err.flush();
    return util::Ok();
  }
  // Every tag's image is known before the first deletion, so that the dry
  // run shows what the real run does.
  auto plan = cncf::registry::PlanCleanup(**client, registryTags, entries, doomed);
  if (!plan.ok())
    return util::Wrapf(plan.error(), "could not read the images of the manifest's repositories: {}");
  if (afterPlan) afterPlan();
  bool acted = false;
  auto report = [&](const cncf::registry::CleanupEvent& e) -> util::Status {
    if (e.What == Kind::Kept) {
      streams.Err << (e.InIndex ? fmt::format("kept: {} is an image of the index {}\n", printable(e.Tag),
                                              printable(e.Other))
                                : fmt::format("kept: {} shares its image with {}\n", printable(e.Tag),
                                              printable(e.Other)));
      streams.Err.flush();
      return util::Ok();
    }
    acted = true;
    if (e.What == Kind::Changed) {
      // Someone pushed the tag again since the plan: the registry is no
      // longer in the state the plan was made for, which is not a failure
      // of the cleanup, and the tag's new image may be one the release needs.
      streams.Err << fmt::format(
          "skipped: {} changed since the plan (now {}); left as it is, not a failure\n", printable(e.Tag),
          printable(e.Other));
      streams.Err.flush();
      return util::Ok();
    }
    std::string line = outputLine(e, dryRun);
    // What was deleted must not go unrecorded: the cleanup stops at the
    // first line it cannot write, and a rerun selects what is left.
    if (auto written = WriteOutput(streams.Out, line); !written.ok()) {
      line.pop_back();
      return util::Wrapf(written.error(), "cleanup stopped: unable to write {}: {}", util::GoQuote(line));
    }
    return util::Ok();
  };
  TARVEX_ASSIGN_OR_RETURN(auto failed, cncf::registry::RunCleanup(*plan, **client, dryRun, report));
  if (!acted) {
    streams.Err << "nothing to delete: every other tag in the named repositories holds an image the manifest "
                   "keeps\n";
    streams.Err.flush();
  }
  if (failed) return util::Error::New("failed to delete tags");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewRegistryCleanupCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                        cmd::GlobalOptions&) {
  auto o = std::make_shared<registryCleanupOptions>(registryCleanupOptions{
      .streams = streams,
      .factory = f,
      .loader = cncf::registry::LoadManifest,
      .cleanup = cncf::registry::GetCleanupTagsList,
  });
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
