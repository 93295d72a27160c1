#pragma once

// The process-wide logger written into a string for the life of the object;
// at the end it writes to standard error again, in the text layout, at the
// level it had before.

#include <sstream>
#include <string>

#include "log/logger.h"

namespace tarvex::testing {

class CapturedLog {
 public:
  explicit CapturedLog(log::Level level = log::Level::Debug, log::Format format = log::Format::JSON);
  ~CapturedLog();
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // Every entry written so far, one a line.
  std::string Text() const { return out_.str(); }
  // Forgets what was written so far.
  void Clear() { out_.str(""); }

 private:
  std::ostringstream out_;
  log::Level saved_;
};

}  // namespace tarvex::testing
