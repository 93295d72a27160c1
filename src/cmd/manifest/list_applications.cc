#include "cmd/manifest/list_applications.h"

#include <algorithm>
#include <sstream>

#include "cmd/util/write_output.h"
#include "config/product_names.h"
#include "deps/provider_list.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_writer.h"
#include "util/tabwriter.h"

namespace tarvex::cmd::manifest {
namespace {

constexpr char kListApplicationsShort[] =
    "Load the configuration found at PATH, and list the applications which will be created based on it.";

// The names for scripts: {"applications": [...]}, in the table's order.
util::Status writeDocument(const std::vector<std::string>& apps, const std::string& format,
                           std::ostream& out) {
  encoding::Node names = encoding::Node::Sequence();
  for (const auto& name : apps) names.Append(encoding::Node::String(name));
  encoding::Node doc = encoding::Node::Mapping();
  doc.Set("applications", std::move(names));
  bool json = format == "json";
  util::Status written = WriteOutput(out, json ? encoding::ToJSON(doc) : encoding::ToYAML(doc));
  if (!written.ok())
    return util::Wrapf(written.error(), "unable to write {} output: {}", json ? "JSON" : "YAML");
  return util::Ok();
}

}  // namespace

util::Status listApplicationsOptions::Complete(const cli::Args& args) {
  path = args.at(0);
  loader.warnings = &streams.Err;
  if (!filePath.empty()) loader.depsLoader = std::make_shared<deps::FileDependencyGraph>(filePath);
  return util::Ok();
}

util::Status listApplicationsOptions::Run() {
  validatedManifest v = loader.loadAndValidateManifest(path);
  if (!v.errors.empty()) return util::Aggregate(v.errors);

  auto [names, errors] = v.graph->GetApplicationList(v.manifest->GetProductList());
  if (!errors.empty()) return util::Aggregate(errors);
  std::vector<std::string> apps = deps::NewProviderList(*v.manifest).ApplyProviderList(names);
  for (auto& name : apps) name = config::GetApplicationName(name);
  std::sort(apps.begin(), apps.end());
  if (output.String() != "table") return writeDocument(apps, output.String(), streams.Out);

  std::ostringstream table;
  util::TabWriter w(table);
  if (!noHeaders) w.Row({"APPLICATION"});
  for (const auto& name : apps) w.Row({name});
  w.Flush();
  util::Status written = WriteOutput(streams.Out, table.str());
  if (!written.ok()) return util::Wrapf(written.error(), "cannot write the application list: {}");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewListApplicationsCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                         cmd::GlobalOptions&) {
  auto o = std::make_shared<listApplicationsOptions>(streams, f);

  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list-applications PATH";
  cmd->short_desc = kListApplicationsShort;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  cmd->Flags().String(&o->filePath, "dependencies", "", "mandatory path to dependencies graph file");
  cmd->Flags().Bool(&o->noHeaders, "no-headers", "", "if true, print the output without headers");
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [table,json,yaml]");
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::manifest
