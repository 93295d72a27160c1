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

// An error reported as any other ("Error: " and its text, which is the
// cause's) after which the process exits with code instead of 1: `manifest
// diff` keeps 1 for "differences found", so its errors end with 2.
class ErrorExitStatus : public util::ErrorDetail {
 public:
  ErrorExitStatus(util::Error cause, int code) : cause_(std::move(cause)), code_(code) {}
  std::string Text() const override { return cause_.Message(); }
  const util::Error* Cause() const override { return &cause_; }
  int Code() const { return code_; }

 private:
  util::Error cause_;
  int code_;
};

util::Error WithExitStatus(util::Error cause, int code);

// The process's exit status after a command: 0 on success, the code of an
// ExitStatus or ErrorExitStatus in the chain, else 1.
int ProcessExitCode(const util::Status& st);

}  // namespace tarvex::cli
