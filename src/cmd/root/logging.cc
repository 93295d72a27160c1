/*
 * Turns the format and level names into logger settings, and applies none until both are accepted,
 * so a rejected name leaves the logger as it was.
 */
#include "cmd/root/logging.h"

#include <unistd.h>

#include <iostream>

#include "log/logger.h"

namespace tarvex::cmd {

util::Status initLogging(std::ostream& out, const GlobalOptions& options) {
  log::Format format;
  if (options.LogFormat == "json") {
    format = log::Format::JSON;
  } else if (options.LogFormat == "text") {
    format = log::Format::Text;
  } else {
    return util::Errorf("unknown log format: {}", options.LogFormat);
  }
  auto level = log::ParseLevel(options.LogLevel);
  if (!level) return util::Errorf("unknown log level: {}", options.LogLevel);

  // Colours only when the entries really reach a terminal.
  bool terminal = &out == &std::cerr && isatty(STDERR_FILENO) == 1;
  // isatty asks about standard error's descriptor, not about out, so a string stream gets false.
  log::SetOutput(out, terminal);
  log::SetFormat(format);
  log::SetLevel(*level);
  return util::Ok();
}

}  // namespace tarvex::cmd
