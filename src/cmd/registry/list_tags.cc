#include "cmd/registry/list_tags.h"

#include "cmd/registry/tag_list_printer.h"
#include "cncf/registry/client.h"

namespace tarvex::cmd::registry {
namespace {

constexpr char kListTagsShort[] = "List tags";
constexpr char kListTagsExample[] = R"(  # List every repository and tag of the cluster's registry
  tarvexctl registry list-tags

  # The same as JSON, for scripts
  tarvexctl registry list-tags -o json)";

}  // namespace

util::Status listImageTagsOptions::Run() {
  auto client = factory.RegistryClient();
  if (!client.ok()) return util::Wrapf(client.error(), "could not get registry client: {}");
  auto tags = (*client)->GetTags();
  if (!tags.ok()) return util::Wrapf(tags.error(), "could not get tags: {}");
  return printTagList(*tags, output.String(), noHeaders, streams.Out);
}

std::unique_ptr<cli::Command> NewListImageTagsCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                      factory::Factory& f, cmd::GlobalOptions&) {
  auto o =
      std::make_shared<listImageTagsOptions>(listImageTagsOptions{{in, out, err}, f, false, outputFormat()});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list-tags";
  cmd->short_desc = kListTagsShort;
  cmd->example = kListTagsExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->Flags().Bool(&o->noHeaders, "no-headers", "", "if true, print output without headers");
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [json,yaml,table]");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::registry
