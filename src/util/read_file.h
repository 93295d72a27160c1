#pragma once

// The one way input files are read: whole, with errors worded as Go's os
// package words them, and never more than a limit, so that /dev/zero or an
// endless pipe given as a file ends in a clear error instead of exhausting
// memory.

#include <cstddef>
#include <string>

#include "util/error.h"

namespace tarvex::util {

// More than any configuration, kubeconfig, connector or manifest file holds.
inline constexpr size_t kMaxInputFileBytes = size_t{64} << 20;

// The file's content. Fails with "open X: no such file or directory",
// "read X: is a directory" (both PathErrors, errno kept) or, past `limit`
// bytes, "read X: file is larger than 64 MiB".
Result<std::string> ReadFile(const std::string& path, size_t limit = kMaxInputFileBytes);

}  // namespace tarvex::util
