#include "cmd/manifest/render.h"

#include <utility>

#include "apis/manifest_encoding.h"
#include "cmd/manifest/values_tree.h"
#include "cmd/util/write_output.h"
#include "encoding/json_writer.h"
#include "encoding/yaml_writer.h"

namespace tarvex::cmd::manifest {
namespace {

constexpr char kRenderShort[] = "Load the configuration found at PATH, and render it on stdout.";

}  // namespace

util::Status writeValues(const extensions::WritersGetter& writers, const apis::Manifest& manifest,
                         std::ostream& out) {
  std::vector<extensions::ValuePath> paths;
  for (const auto& writer : writers()) {
    auto written = writer->WriteValues(manifest);
    if (!written.ok()) return util::Wrapf(written.error(), "cannot write values from manifest: {}");
    for (auto& p : *written) paths.push_back(std::move(p));
  }
  encoding::Node tree = buildValuesTree(std::move(paths));
  if (tree.Entries().empty()) return util::Ok();
  util::Status written = WriteOutput(out, encoding::ToYAML(tree));
  if (!written.ok()) return util::Wrapf(written.error(), "unable to write YAML output: {}");
  return util::Ok();
}

util::Status renderManifestOptions::Complete(const cli::Args& args) {
  path = args.at(0);
  loader.warnings = &streams.Err;
  if (!filePath.empty()) loader.depsLoader = std::make_shared<deps::FileDependencyGraph>(filePath);
  return util::Ok();
}

util::Status renderManifestOptions::Run() {
  validatedManifest v = loader.loadAndValidateManifest(path);
  if (!v.errors.empty()) return util::Aggregate(v.errors);

  const std::string format = output.String();
  if (format == "json") {
    util::Status written = WriteOutput(streams.Out, encoding::ToJSON(apis::ManifestToJSONNode(*v.manifest)));
    if (!written.ok()) return util::Wrapf(written.error(), "unable to write JSON output: {}");
    return util::Ok();
  }
  if (format == "values") return writeValues(loader.writersGetter, *v.manifest, streams.Out);
  return encodeYAMLManifest(&*v.manifest, streams.Out);
}

std::unique_ptr<cli::Command> NewRenderCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions&) {
  auto o = std::make_shared<renderManifestOptions>(streams, f);
  o->loader.writersGetter = [] { return extensions::GetValuesWriters(); };

  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "render PATH";
  cmd->short_desc = kRenderShort;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [json,yaml]");
  cmd->Flags().String(&o->filePath, "dependencies", "", "mandatory path to dependencies graph file");
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::manifest
