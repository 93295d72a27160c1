#pragma once

#include <ostream>

#include "cmd/util/iostreams.h"
#include "util/error.h"

namespace tarvex::cmd {

// Sets up the process-wide logger before a command runs: entries go to out,
// in the layout and at the level the global options name. The format is
// checked first, so a bad format is reported even when the level is bad too.
util::Status initLogging(std::ostream& out, const GlobalOptions& options);

}  // namespace tarvex::cmd
