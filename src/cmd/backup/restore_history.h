#pragma once

#include <memory>

#include "cmd/backup/listing.h"

namespace tarvex::cmd::backup {

// The options of `snapshot restore history`.
struct historyOptions : listingOptions {
  historyOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewRestoreHistoryCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                       factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
