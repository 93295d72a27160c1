#include "cli/exit_status.h"

namespace tarvex::cli {

util::Error NewExitStatus(int code) {
  return util::Error::FromDetail(std::make_shared<const ExitStatus>(code));
}

const ExitStatus* AsExitStatus(const util::Error& err) { return err.As<ExitStatus>(); }

util::Error WithExitStatus(util::Error cause, int code) {
  return util::Error::FromDetail(std::make_shared<const ErrorExitStatus>(std::move(cause), code));
}

int ProcessExitCode(const util::Status& st) {
  if (st.ok()) return 0;
  if (const ExitStatus* exit = AsExitStatus(st.error())) return exit->Code();
  if (const auto* reported = st.error().As<ErrorExitStatus>()) return reported->Code();
  return 1;
}

}  // namespace tarvex::cli
