#pragma once

// Writing a command's result to its output stream so that a failure names
// the system's reason, as Go's tools do on a full disk or a closed pipe:
// "write /dev/stdout: no space left on device".

#include <iosfwd>
#include <string_view>

#include "util/error.h"

namespace tarvex::cmd {

// Writes text to out and flushes it. A stream that refuses it is cleared
// and the error is the failed write's errno as a PathError on /dev/stdout
// (EIO when the stream gave none).
util::Status WriteOutput(std::ostream& out, std::string_view text);

}  // namespace tarvex::cmd
