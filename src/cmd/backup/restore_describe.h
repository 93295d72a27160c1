#pragma once

#include <memory>

#include "cmd/backup/describing.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore describe NAME`.
struct describeRestoreOptions : describingOptions {
  describeRestoreOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewDescribeRestoreCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                        cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
