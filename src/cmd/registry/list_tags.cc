#include "cmd/registry/list_tags.h"

#include <algorithm>

#include "cmd/registry/tag_list_printer.h"
#include "cncf/registry/client.h"

namespace tarvex::cmd::registry {
namespace {

constexpr char kListTagsShort[] = "List tags";
constexpr char kListTagsExample[] = R"(  # List every repository and tag of the cluster's registry
  tarvexctl registry list-tags

  # The same as JSON, for scripts
  tarvexctl registry list-tags -o json

  # Which tags of the ferro/ repositories share an image (a DIGEST column)
  tarvexctl registry list-tags -o wide --repository ferro/)";

}  // namespace

util::Status listImageTagsOptions::Run() {
  auto client = factory.RegistryClient();
  if (!client.ok()) return util::Wrapf(client.error(), "could not get registry client: {}");
  auto tags = (*client)->GetTags();
  if (!tags.ok()) return util::Wrapf(tags.error(), "could not get tags: {}");
  if (!repository.empty()) {
    std::erase_if(tags->Repositories,
                  [&](const cncf::registry::Repository& r) { return r.Name.rfind(repository, 0) != 0; });
  }
  std::string format = output.String();
  if (format == "wide") format = "table";
  if (output.String() != "wide" && !showDigests) return printTagList(*tags, format, noHeaders, streams.Out);
  tagDigests digests;
  for (const auto& r : tags->Repositories) {
    if (r.Tags.empty()) continue;
    auto infos = (*client)->GetManifests(r.Name, r.Tags, cncf::registry::ReadChildren::No);
    if (!infos.ok()) return util::Wrapf(infos.error(), "could not get digests: {}");
    auto& list = digests[r.Name];
    for (const auto& info : *infos) list.push_back(info.Found ? info.Digest : "");
  }
  return printTagList(*tags, format, noHeaders, streams.Out, &digests);
}

std::unique_ptr<cli::Command> NewListImageTagsCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                      cmd::GlobalOptions&) {
  auto o = std::make_shared<listImageTagsOptions>(listImageTagsOptions{.streams = streams, .factory = f});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list-tags";
  cmd->short_desc = kListTagsShort;
  cmd->example = kListTagsExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->Flags().Bool(&o->noHeaders, "no-headers", "", "if true, print output without headers");
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [json,yaml,table]");
  cmd->Flags().String(&o->repository, "repository", "",
                      "if given, list only the repositories whose name begins with this prefix");
  cmd->Flags().Bool(&o->showDigests, "show-digests", "",
                    "if true, show the digest of each tag's image (-o wide is the table with them)");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::registry
