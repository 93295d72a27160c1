#include "support/captured_log.h"

#include <iostream>

namespace tarvex::testing {

CapturedLog::CapturedLog(log::Level level, log::Format format) : saved_(log::GetLevel()) {
  log::SetOutput(out_, false);
  log::SetFormat(format);
  log::SetLevel(level);
}

CapturedLog::~CapturedLog() {
  log::SetLevel(saved_);
  log::SetOutput(std::cerr, false);
  log::SetFormat(log::Format::Text);
}

}  // namespace tarvex::testing
