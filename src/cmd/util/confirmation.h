#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "util/error.h"

namespace tarvex::cmd {

// One yes/no question with a limited number of attempts.
struct ConfirmationOptions {
  int Attempts = 0;
  std::istream* In = nullptr;
  std::ostream* Out = nullptr;
  // Written unchanged; callers end it with "[y/n]" and a line feed.
  std::string Message;

  // Asks until a single "y" or "n" (any case, blanks around it ignored) is
  // read or the attempts run out. "no" is an answer, not an error.
  util::Result<bool> GetConfirmation();
};

}  // namespace tarvex::cmd
