#pragma once

// System errors worded as Go's os and syscall packages word them, which is
// what operators know from kubectl, helm and velero.

#include <string>

#include "util/error.h"

namespace tarvex::util {

// strerror's text, lower-cased as Go prints an errno: "no such file or
// directory", "is a directory", "no space left on device".
std::string ErrnoText(int errnum);

// A failed call on a path: "open connector.yaml: no such file or directory".
// The errno stays readable through Error::As<PathErrorDetail>.
class PathErrorDetail : public ErrorDetail {
 public:
  PathErrorDetail(std::string op, std::string path, int errnum)
      : op_(std::move(op)), path_(std::move(path)), errnum_(errnum) {}
  std::string Text() const override;
  const std::string& Op() const { return op_; }
  const std::string& Path() const { return path_; }
  int Errno() const { return errnum_; }

 private:
  std::string op_;
  std::string path_;
  int errnum_;
};
Error PathError(std::string op, std::string path, int errnum);

}  // namespace tarvex::util
