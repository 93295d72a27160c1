#pragma once

// Running a command in a container (the pods/exec sub-resource over a
// WebSocket with the v5/v4 channel protocol).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::kube {

struct ExecRequest {
  std::string Namespace;
  std::string Pod;
  std::string Container;  // empty: the pod's default container
  std::vector<std::string> Command;
  // Sent to the remote standard input, which is then closed (with a tty or
  // on an old server, where the input cannot be closed, the command must end
  // by itself). std::nullopt: no standard input is attached.
  std::optional<std::string> Stdin;
  bool TTY = false;  // with a tty the remote output comes as one stream (Stdout)
  // The most bytes of standard output and error together: the output is
  // read whole, so a command or server that never stops sending fails the
  // request past this instead of exhausting memory.
  size_t MaxOutputBytes = size_t{1} << 30;
};

struct ExecResult {
  std::string Stdout;
  std::string Stderr;
  // 0 on success, the command's exit code when it failed with one, -1 when
  // the command did not run to a status.
  int ExitCode = -1;
  // OK when the command succeeded; otherwise why not: the connection's
  // failure, the server's refusal, or "command terminated with exit code N".
  util::Status Status;
};

}  // namespace tarvex::kube
