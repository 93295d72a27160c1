/*
 * Checks the images a manifest lists against a registry and answers yes or no. The command binds
 * its flag to a shared options object, and its run action calls Run, which gets the client, loads
 * the manifest, fetches the tags, adds the images found by digest and lets the validator judge the
 * combined list. Each step that fails ends the run before an answer is printed.
 */
#include "cmd/registry/validate.h"

#include <fmt/format.h>

#include <ostream>

#include "cmd/registry/printable.h"
#include "cmd/util/write_output.h"
#include "cncf/registry/client.h"
#include "cncf/registry/digest_check.h"
#include "cncf/registry/image_manifest.h"
#include "cncf/registry/tag_selection.h"

namespace tarvex::cmd::registry {
namespace {

constexpr char kValidateShort[] = "Validate docker registry";
constexpr char kValidateExample[] = R"(  # Check that every image of a release is in the cluster's registry
  tarvexctl registry validate --manifest images.json)";

}  // namespace

util::Status validateRegistryOptions::Run() {
  auto client = factory.RegistryClient();
  if (!client.ok()) return util::Wrapf(client.error(), "could not get registry client: {}");
  TARVEX_ASSIGN_OR_RETURN(auto entries, loader(manifest));
  auto tags = (*client)->GetTags();
  if (!tags.ok()) return util::Wrapf(tags.error(), "could not get tags: {}");
  // An image named by digest is there when its manifest is, whatever its tags.
  Tags present = tags->GetTagList();
  auto byDigest = cncf::registry::HeldByDigest(**client, entries);
  if (!byDigest.ok()) return util::Wrapf(byDigest.error(), "could not check the images named by digest: {}");
  // The validator and MissingImages both read this merged list, so it has to be complete before
  // either runs.
  present.insert(present.end(), byDigest->begin(), byDigest->end());
  bool yes = validator(present, entries);
  if (!yes) {
    for (const auto& missing : cncf::registry::MissingImages(present, entries))
      streams.Err << fmt::format("missing: {}\n", printable(missing));
    // Flushed before the answer is written, so the missing names come ahead of "no" when both
    // streams reach one terminal.
    streams.Err.flush();
  }
  if (auto written = WriteOutput(streams.Out, yes ? "yes\n" : "no\n"); !written.ok())
    return util::Wrapf(written.error(), "unable to write output: {}");
  // The error comes on top of the printed "no"; had writing that answer failed, the write error
  // would have been returned instead.
  if (!yes) return util::Error::New("validation failed");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewValidateRegistryCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                         cmd::GlobalOptions&) {
  auto o = std::make_shared<validateRegistryOptions>(
      validateRegistryOptions{.streams = streams,
                              .factory = f,
                              .loader = cncf::registry::LoadManifest,
                              .validator = cncf::registry::ValidateTags});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "validate";
  cmd->short_desc = kValidateShort;
  cmd->example = kValidateExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  // The flag keeps a raw pointer into o. The run action's copy of the shared pointer keeps that
  // target alive after this function returns.
  cmd->Flags().String(&o->manifest, "manifest", "", "path to docker image manifest");
  cmd->Flags().MarkRequired("manifest");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::registry
