#include "cmd/util/write_output.h"

#include <cerrno>
#include <ostream>

#include "util/os_error.h"

namespace tarvex::cmd {

util::Status WriteOutput(std::ostream& out, std::string_view text) {
  // The stream keeps no reason of its own; the write(2) that failed under it
  // leaves one in errno, which must not be an older call's.
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (out) return util::Ok();
  int err = errno != 0 ? errno : EIO;
  out.clear();
  return util::PathError("write", "/dev/stdout", err);
}

}  // namespace tarvex::cmd
