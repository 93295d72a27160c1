#pragma once

// An outcome that is an exit status and nothing to report: the parser prints
// no "Error: " line for it and the process exits with the status (as `diff`
// finding differences ends with 1).

#include "util/error.h"

namespace tarvex::cli {

class ExitStatus : public util::ErrorDetail {
 public:
  explicit ExitStatus(int code) : code_(code) {}
  std::string Text() const override { return "exit status " + std::to_string(code_); }
  int Code() const { return code_; }

 private:
  int code_;
};

util::Error NewExitStatus(int code);

// The exit status anywhere in the chain, or nullptr.
const ExitStatus* AsExitStatus(const util::Error& err);

}  // namespace tarvex::cli
