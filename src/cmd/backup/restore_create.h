#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/backup/progress_line.h"
#include "cmd/backup/util/customvar/optional_bool_ptr.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore create NAME`.
struct restoreOptions {
  restoreOptions(cmd::IOStreams s, factory::Factory& f) : streams(s), factory(f) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  std::string name;
  std::string namespace_ = "velero";
  std::string fromSnapshot;
  bool wait = false;
  std::vector<std::string> excludeNamespaces;
  std::vector<std::string> includeNamespaces;
  std::vector<std::string> excludeResources;
  std::vector<std::string> includeResources;
  customvar::OptionalBoolPtr includeClusterResources;
  customvar::OptionalBoolPtr preserveNodePorts;
  std::function<bool(const std::ostream&)> errIsTerminal = isTerminal;
  util::Clock* clock = &util::SystemClock();

  util::Status Complete(const cli::Args& args);
  // Chooses the backup: --from-snapshot, or the newest completed one.
  util::Result<std::string> BindFlags();
  util::Status Run();
};

std::unique_ptr<cli::Command> NewRestoreCreateCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                      factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
