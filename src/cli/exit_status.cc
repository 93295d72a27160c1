#include "cli/exit_status.h"

namespace tarvex::cli {

util::Error NewExitStatus(int code) {
  return util::Error::FromDetail(std::make_shared<const ExitStatus>(code));
}

const ExitStatus* AsExitStatus(const util::Error& err) { return err.As<ExitStatus>(); }

}  // namespace tarvex::cli
