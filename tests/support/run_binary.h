#pragma once

// Runs a program as a user would: arguments, standard input and environment
// in; standard output, standard error and exit status out.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace tarvex::testing {

struct RunOptions {
  std::string stdin_text;
  // Set or override variables; a value of std::nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
  std::string working_dir;
  // Killed after this long; the result then says timed_out.
  std::chrono::seconds timeout{60};
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
  bool timed_out = false;
};

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// The built tarvexctl binary (from TARVEX_BINARY, set by ctest).
std::string TarvexBinary();
RunResult RunTarvex(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace tarvex::testing
