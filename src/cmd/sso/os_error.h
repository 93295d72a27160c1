#pragma once

#include <string>

#include "util/clean_path.h"
#include "util/error.h"

namespace tarvex::cmd::sso {

// A failed file-system call in the form operators know from Go tools:
// "open connector.yaml: no such file or directory".
util::Error OSError(const std::string& op, const std::string& path, int errnum);

// Paths of the files the sso commands write are joined as Go joins them.
using util::CleanJoin;

}  // namespace tarvex::cmd::sso
