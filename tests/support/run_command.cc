#include "support/run_command.h"

#include <sstream>

namespace tarvex::testing {

CommandRun RunCommand(const GroupBuilder& group, factory::Factory& f, const cli::Args& args,
                      const RunCommandOptions& options) {
  std::istringstream in;
  std::ostringstream out, err;
  cmd::GlobalOptions g;
  cli::Command root;
  root.use = "tarvexctl";
  root.silence_usage = options.silenceUsage;
  root.SetIn(in);
  root.SetOut(out);
  root.SetErr(err);
  root.AddCommand(group({in, out, err}, f, g));
  util::Status status = root.Execute(args);
  return {status, out.str(), err.str()};
}

}  // namespace tarvex::testing
