#include "cmd/root/groups.h"

#include "cmd/version/version.h"

namespace tarvex::cmd {

util::Status RegisterHandlers() { return util::Ok(); }

void AddCommandGroups(cli::Command& root, std::istream& in, std::ostream& out, std::ostream& err,
                      factory::Factory& f, GlobalOptions& g) {
  root.AddCommand(version::NewVersionCommand(in, out, err, f, g));
}

}  // namespace tarvex::cmd
