#pragma once

#include <memory>
#include <string>

#include "cmd/backup/creation.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore create NAME`.
struct restoreOptions : creationOptions {
  restoreOptions(cmd::IOStreams s, factory::Factory& f);

  std::string fromSnapshot;
  customvar::OptionalBoolPtr preserveNodePorts;

  // Chooses the backup: --from-snapshot, or the newest completed one.
  util::Result<std::string> BindFlags();
  util::Status Run();
};

std::unique_ptr<cli::Command> NewRestoreCreateCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                      cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
