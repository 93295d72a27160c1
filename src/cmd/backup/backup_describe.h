#pragma once

#include <memory>

#include "cmd/backup/describing.h"

namespace tarvex::cmd::backup {

// The options of `snapshot backup describe NAME`.
struct describeOptions : describingOptions {
  describeOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewDescribeCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                 cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
