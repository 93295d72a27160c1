#pragma once

// Running another program: no shell, arguments passed as they are, the three
// standard streams wired as the caller says, the exit status as a value.
// Failures to start read as Go's os/exec words them.

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::util {

class Clock;

// Where a child's standard input comes from.
struct ProcessInput {
  enum class Kind { kInherit, kNull, kText, kStream };
  static ProcessInput Inherit() { return {Kind::kInherit, {}, nullptr}; }
  static ProcessInput Null() { return {Kind::kNull, {}, nullptr}; }
  static ProcessInput Text(std::string text) { return {Kind::kText, std::move(text), nullptr}; }
  static ProcessInput Stream(std::istream& in) { return {Kind::kStream, {}, &in}; }

  Kind kind = Kind::kInherit;
  std::string text;
  std::istream* stream = nullptr;
};

// Where a child's standard output or error goes.
struct ProcessOutput {
  enum class Kind { kInherit, kNull, kText, kStream };
  static ProcessOutput Inherit() { return {Kind::kInherit, nullptr, nullptr}; }
  static ProcessOutput Null() { return {Kind::kNull, nullptr, nullptr}; }
  // Appended to *into. With a limit, a child that writes more is killed
  // and the run fails: output read whole must not grow without end.
  static ProcessOutput Text(std::string* into, size_t limit = 0) {
    return {Kind::kText, into, nullptr, limit};
  }
  static ProcessOutput Stream(std::ostream& out) { return {Kind::kStream, nullptr, &out}; }

  Kind kind = Kind::kInherit;
  std::string* text = nullptr;
  std::ostream* stream = nullptr;
  size_t limit = 0;  // for kText: the most bytes taken; 0 for no bound
};

struct ProcessSpec {
  // A name without "/" is looked up in PATH (see LookPath); it is also the
  // child's argv[0].
  std::string Program;
  std::vector<std::string> Args;  // after argv[0]
  // The child's whole environment as "NAME=value" entries; ours when unset.
  std::optional<std::vector<std::string>> Env;
  ProcessInput Stdin;
  ProcessOutput Stdout;
  ProcessOutput Stderr;
  // For a child run in the foreground: a SIGINT, SIGTERM or SIGHUP we
  // receive while it runs is passed to it, and reported in
  // ExitStatus::Interrupted so the caller can clean up and exit; one ignored
  // when the run starts stays ignored. One such child runs at a time.
  bool ForwardSignals = false;
  // Once the child has exited, how long its output pipes are still read: a
  // grandchild that holds them open (a daemon it started) must not keep the
  // run waiting. Zero: until every writer has closed them.
  std::chrono::milliseconds OutputGrace{0};
  // The longest the child may run, measured on TimeoutClock (the system's
  // when null); past it the child is killed and ExitStatus::TimedOut set.
  // Zero: no bound.
  std::chrono::steady_clock::duration Timeout{0};
  Clock* TimeoutClock = nullptr;
};

struct ExitStatus {
  int Code = 0;    // the exit code; -1 when a signal ended the child
  int Signal = 0;  // the signal that ended it, 0 when it exited
  bool CoreDumped = false;
  int Interrupted = 0;    // the signal we received and passed on, 0 for none
  bool TimedOut = false;  // killed for running past ProcessSpec::Timeout

  bool Success() const { return Code == 0 && Signal == 0; }
  // As Go's ProcessState: "exit status 1", "signal: terminated".
  std::string String() const;
};

// Why a program could not be started: the error of LookPath ("exec: \"diff\":
// executable file not found in $PATH") or of the exec itself ("fork/exec
// /opt/x: permission denied").
class ExecErrorDetail : public ErrorDetail {
 public:
  ExecErrorDetail(std::string program, std::string text, int errnum, bool not_found)
      : program_(std::move(program)), text_(std::move(text)), errnum_(errnum), not_found_(not_found) {}
  std::string Text() const override { return text_; }
  const std::string& Program() const { return program_; }
  int Errno() const { return errnum_; }
  // The program does not exist or is not executable (ENOENT, EACCES, or no
  // match in PATH).
  bool NotFound() const { return not_found_; }

 private:
  std::string program_;
  std::string text_;
  int errnum_;
  bool not_found_;
};

// Finds a program as execvp does: a name holding "/" is taken as it is;
// otherwise the first executable regular file of that name in PATH's
// directories. As Go's LookPath, a match relative to the current directory
// (an empty or relative PATH entry) is refused rather than run.
Result<std::string> LookPath(const std::string& name);

// Starts the program, feeds and drains its streams, and waits for it to end.
// An exit with a non-zero code is a status, not an error; errors are the
// failures to start it or to move its streams.
Result<ExitStatus> RunProcess(const ProcessSpec& spec);

// Our environment as "NAME=value" entries.
std::vector<std::string> Environ();

}  // namespace tarvex::util
