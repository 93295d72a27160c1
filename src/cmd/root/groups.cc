#include "cmd/root/groups.h"

#include "catalog/register.h"
#include "cmd/backup/snapshot.h"
#include "cmd/health/health.h"
#include "cmd/manifest/manifest.h"
#include "cmd/registry/registry.h"
#include "cmd/sso/sso.h"
#include "cmd/version/version.h"

namespace tarvex::cmd {

util::Status RegisterHandlers() { return catalog::RegisterHandlers(); }

void AddCommandGroups(cli::Command& root, std::istream& in, std::ostream& out, std::ostream& err,
                      factory::Factory& f, GlobalOptions& g) {
  root.AddCommand(registry::NewRegistryCommand(in, out, err, f, g));
  root.AddCommand(version::NewVersionCommand(in, out, err, f, g));
  root.AddCommand(manifest::NewManifestCommand(in, out, err, f, g));
  root.AddCommand(backup::NewSnapshotCommand(in, out, err, f, g));
  root.AddCommand(sso::NewSSOCommand(in, out, err, f, g));
  root.AddCommand(health::NewHealthCommand(in, out, err, f, g));
}

}  // namespace tarvex::cmd
