#include "cmd/version/version.h"

#include <ostream>
#include <sstream>

#include "cmd/util/write_output.h"
#include "util/tabwriter.h"

namespace tarvex::cmd::version {
namespace {

constexpr char kVersionShort[] = "Print the current client version information";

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

util::Status versionOptions::Run() { return PrintVersion(version, streams.Out); }

std::unique_ptr<cli::Command> NewVersionCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                factory::Factory& f, GlobalOptions&) {
  auto o = std::make_shared<versionOptions>(versionOptions{{in, out, err}, f, GetBuildInfo()});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "version";
  cmd->short_desc = kVersionShort;
  cmd->args = cli::NoArgs();
  cmd->run = [o](cli::Command& self, const cli::Args&) {
    // Arguments were checked before: a failure now is the system's (a full
    // disk, a closed pipe), not a misuse to answer with the usage.
    self.silence_usage = true;
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::version
