#pragma once

#include <memory>

#include "cmd/backup/listing.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore history`.
struct historyOptions : listingOptions {
  historyOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewRestoreHistoryCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                       cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
