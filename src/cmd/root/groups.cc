#include "cmd/root/groups.h"

#include <array>

#include "catalog/register.h"
#include "cmd/backup/snapshot.h"
#include "cmd/health/health.h"
#include "cmd/manifest/manifest.h"
#include "cmd/registry/registry.h"
#include "cmd/sso/sso.h"
#include "cmd/version/version.h"

namespace tarvex::cmd {
namespace {

using NewGroup = std::unique_ptr<cli::Command> (*)(const IOStreams&, factory::Factory&, GlobalOptions&);

struct Group {
  std::string_view name;
  NewGroup make;
  // Only the manifest pipeline and the live Manifest go through the product
  // handlers.
  bool needs_handlers;
};

constexpr std::array<Group, 6> kGroups{{
    {"registry", registry::NewRegistryCommand, false},
    {"version", version::NewVersionCommand, false},
    {"manifest", manifest::NewManifestCommand, true},
    {"snapshot", backup::NewSnapshotCommand, false},
    {"sso", sso::NewSSOCommand, false},
    {"health", health::NewHealthCommand, false},
}};

// The root's own flags that take a value in the next argument.
constexpr std::array<std::string_view, 4> kRootValueFlags{"--log-level", "--log-format", "--kubeconfig",
                                                          "--context"};

const Group* FindGroup(std::string_view name) {
  for (const Group& g : kGroups) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

}  // namespace

util::Status RegisterHandlers() { return catalog::RegisterHandlers(); }

std::string_view RequestedGroup(const cli::Args& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a.size() > 2 && a.substr(0, 2) == "--" && a.find('=') != std::string_view::npos) {
      std::string_view name = a.substr(0, a.find('='));
      bool known = false;
      for (std::string_view f : kRootValueFlags) known = known || f == name;
      if (!known) return {};
      continue;
    }
    bool value_flag = false;
    for (std::string_view f : kRootValueFlags) value_flag = value_flag || f == a;
    if (value_flag) {
      ++i;
      continue;
    }
    // Anything else the root reads itself (--help, -v, an unknown flag, "--")
    // needs the whole tree to answer as it always has.
    if (!a.empty() && a[0] == '-') return {};
    const Group* g = FindGroup(a);
    return g != nullptr ? g->name : std::string_view{};
  }
  return {};
}

bool GroupNeedsHandlers(std::string_view group) {
  const Group* g = FindGroup(group);
  return g == nullptr || g->needs_handlers;
}

void AddCommandGroups(cli::Command& root, const cmd::IOStreams& streams, factory::Factory& f,
                      GlobalOptions& g, std::string_view only) {
  for (const Group& group : kGroups) {
    if (only.empty() || group.name == only) root.AddCommand(group.make(streams, f, g));
  }
}

}  // namespace tarvex::cmd
