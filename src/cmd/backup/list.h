#pragma once

#include <memory>

#include "cmd/backup/listing.h"

namespace tarvex::cmd::backup {

// The options of `snapshot list`.
struct listOptions : listingOptions {
  listOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewListCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                             cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
