#pragma once

#include <memory>

#include "cmd/backup/describing.h"

namespace tarvex::cmd::backup {

// The options of `snapshot backup describe NAME`.
struct describeOptions : describingOptions {
  describeOptions(cmd::IOStreams s, factory::Factory& f);
};

std::unique_ptr<cli::Command> NewDescribeCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                 factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::backup
