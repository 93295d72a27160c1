#include "cmd/version/version.h"

#include <ostream>
#include <sstream>

#include "cmd/util/write_output.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_writer.h"
#include "util/tabwriter.h"

namespace tarvex::cmd::version {
namespace {

constexpr char kVersionShort[] = "Print the current client version information";

// The system the binary was built for, in Go's os/arch words as kubectl
// prints it.
#if defined(__x86_64__)
constexpr char kPlatform[] = "linux/amd64";
#elif defined(__aarch64__)
constexpr char kPlatform[] = "linux/arm64";
#else
constexpr char kPlatform[] = "linux/unknown";
#endif

}  // namespace

std::string buildVersion(const BuildInfo& v) {
  std::string s = v.major + "." + v.minor;
  if (!v.patch.empty()) s += "." + v.patch;
  if (!v.preRelease.empty()) s += "-" + v.preRelease;
  if (!v.metadata.empty()) s += "+" + v.metadata;
  return s;
}

util::Status PrintVersion(const BuildInfo& v, std::ostream& out) {
  std::ostringstream lines;
  util::TabWriter w(lines);
  w.Row({"Version:", buildVersion(v)});
  w.Row({"GitCommit:", v.gitCommit});
  w.Row({"BuildDate:", v.buildDate});
  w.Row({"GitTreeState:", v.gitTreeState});
  w.Flush();
  util::Status written = WriteOutput(out, lines.str());
  if (!written.ok()) return util::Wrapf(written.error(), "cannot write version: {}");
  return util::Ok();
}

util::Status PrintVersionDocument(const BuildInfo& v, const std::string& format, std::ostream& out) {
  encoding::Node client = encoding::Node::Mapping();
  client.Set("major", encoding::Node::String(v.major));
  client.Set("minor", encoding::Node::String(v.minor));
  client.Set("gitVersion", encoding::Node::String(buildVersion(v)));
  client.Set("gitCommit", encoding::Node::String(v.gitCommit));
  client.Set("gitTreeState", encoding::Node::String(v.gitTreeState));
  client.Set("buildDate", encoding::Node::String(v.buildDate));
  client.Set("platform", encoding::Node::String(kPlatform));
  encoding::Node doc = encoding::Node::Mapping();
  doc.Set("clientVersion", std::move(client));
  // kubectl indents its JSON by two and sorts its YAML's keys.
  bool json = format == "json";
  std::string text = json ? encoding::ToJSON(doc, {.indent = 2}) : encoding::ToYAML(doc, {.sort_keys = true});
  util::Status written = WriteOutput(out, text);
  if (!written.ok()) return util::Wrapf(written.error(), "cannot write version: {}");
  return util::Ok();
}

util::Status versionOptions::Run() {
  if (!output.String().empty()) return PrintVersionDocument(version, output.String(), streams.Out);
  return PrintVersion(version, streams.Out);
}

std::unique_ptr<cli::Command> NewVersionCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                GlobalOptions&) {
  auto o = std::make_shared<versionOptions>(
      versionOptions{.streams = streams, .factory = f, .version = GetBuildInfo()});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "version";
  cmd->short_desc = kVersionShort;
  cmd->args = cli::NoArgs();
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [json,yaml]");
  cmd->run = [o](cli::Command& self, const cli::Args&) {
    // Arguments were checked before: a failure now is the system's (a full
    // disk, a closed pipe), not a misuse to answer with the usage.
    self.silence_usage = true;
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::version
