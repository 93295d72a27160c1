#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/choice_value.h"
#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "cmd/version/build_info.h"
#include "factory/factory.h"

namespace tarvex::cmd::version {

// The --output value: empty (the aligned lines), "json" or "yaml".
class versionOutputFormat : public cli::ChoiceValue {
 public:
  versionOutputFormat() : ChoiceValue({"json", "yaml"}, "", "output", "string") {}
};

// "major.minor[.patch][-preRelease][+metadata]"
std::string buildVersion(const BuildInfo& v);

// Prints the four aligned lines of the version command.
util::Status PrintVersion(const BuildInfo& v, std::ostream& out);
// Prints the facts as `kubectl version -o json` (or yaml) prints its own:
// one "clientVersion" record with major, minor, gitVersion, gitCommit,
// gitTreeState, buildDate and platform.
util::Status PrintVersionDocument(const BuildInfo& v, const std::string& format, std::ostream& out);

struct versionOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;  // held for symmetry with the other commands; unused
  BuildInfo version;
  versionOutputFormat output{};  // --output

  // Prints the version lines on the output stream.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewVersionCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                GlobalOptions& g);

}  // namespace tarvex::cmd::version
