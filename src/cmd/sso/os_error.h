#pragma once

#include <string>

#include "util/error.h"

namespace tarvex::cmd::sso {

// A failed file-system call in the form operators know from Go tools:
// "open connector.yaml: no such file or directory".
util::Error OSError(const std::string& op, const std::string& path, int errnum);

// The directory and file name joined with "/" and cleaned as a path:
// repeated separators and "." elements dropped, ".." resolved lexically.
std::string CleanJoin(std::initializer_list<std::string> parts);

}  // namespace tarvex::cmd::sso
