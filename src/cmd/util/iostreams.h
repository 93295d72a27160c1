#pragma once

#include <iosfwd>
#include <string>

namespace tarvex::cmd {

// The three streams every command receives: answers are read from In,
// results go to Out, diagnostics and log entries to Err.
struct IOStreams {
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
};

// The values of the two logging flags, shared by reference with every group.
struct GlobalOptions {
  std::string LogLevel = "error";
  std::string LogFormat = "text";
};

}  // namespace tarvex::cmd
