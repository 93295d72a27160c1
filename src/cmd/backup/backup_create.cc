#include "cmd/backup/backup_create.h"

#include <future>

#include "cmd/backup/backup_client.h"
#include "cmd/backup/help_texts.h"
#include "kube/client.h"
#include "log/logger.h"
#include "secrets/backup_config.h"
#include "util/duration.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

constexpr const char* kCreateShort =
    "Backup snapshot of the cluster. The name denotes the name associated with the snapshot backup";
constexpr const char* kCreateLong =
    "Backup snapshot of the cluster\n\nThe NAME denotes the name associated with the snapshot backup";

const creationKind kBackupCreation{
    .noun = "backup",
    .verb = "backed up",
    .failure = "could not create snapshot",
    .submitted = "The backup request is submitted successfully",
    .excludeNamespacesHelp = "Namespaces to exclude from the backup",
    .excludeNamespacesShort = "",
    .includeNamespacesHelp = "Namespaces to include in the backup",
    .excludeResourcesHelp = "Resources to exclude from the backup",
    .includeResourcesHelp = "Resources to include in the backup",
    .waitHelp = "wait until the backup completes (default false)",
};

}  // namespace

const std::vector<std::string> kDefaultExcludedNamespaces = {"redis-system", "security-system", "velero",
                                                             "rook-ceph"};

createOptions::createOptions(cmd::IOStreams s, factory::Factory& f) : creationOptions(s, f, kBackupCreation) {
  includeClusterResources = customvar::OptionalBoolPtr{true};
}

util::Status createOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto kube, getKubeClient(factory));
  // Without the settings the usual system namespaces stay out; the
  // reason they could not be read does not stop the backup.
  // EXCLUDENAMESPACE is read on its own: another key's fault does not
  // change what the backup leaves out, and its own is named.
  auto readSettings = [kube] {
    secrets::DRConfig defaults;
    defaults.ExcludeNamespaces = kDefaultExcludedNamespaces;
    return secrets::ReadBackupConfigKeys(kube->RESTClient(), defaults);
  };
  auto excludedFrom = [this](const util::Result<secrets::DRConfigKeys>& config) {
    if (config.ok()) config->WriteWarnings(streams.Err, {"EXCLUDENAMESPACE"});
    std::vector<std::string> excluded =
        config.ok() ? config->Config.ExcludeNamespaces : kDefaultExcludedNamespaces;
    logFlagValues(excluded);
    return excluded;
  };
  // A wait lists the backups before creating one; the settings are read
  // meanwhile, on a thread of their own, rather than a round trip before.
  std::future<util::Result<secrets::DRConfigKeys>> settings;
  bk::CreateOptionHandler exclusion;
  if (!excludeNamespaces.empty()) {
    logFlagValues(excludeNamespaces);
    exclusion = [this](bk::createOption& o) { o.excludedNamespaces = excludeNamespaces; };
  } else {
    settings = std::async(std::launch::async, readSettings);
    exclusion = [&](bk::createOption& o) {
      o.excludedNamespacesAfterList = [&] { return excludedFrom(settings.get()); };
    };
  }
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  std::vector<bk::CreateOptionHandler> handlers = {
      [w = wait](bk::createOption& o) { o.wait = w; },
      exclusion,
      [this](bk::createOption& o) { o.includedNamespaces = includeNamespaces; },
      [this](bk::createOption& o) { o.excludedResources = excludeResources; },
      [this](bk::createOption& o) { o.includedResources = includeResources; },
      [v = includeClusterResources.GetBoolPtr()](bk::createOption& o) { o.includeClusterResources = v; },
      [this](bk::createOption& o) { o.ttl = ttl; },
      [this](bk::createOption& o) { o.csiSnapshotTimeout = csiSnapshotTimeout; },
  };
  return Submit([&](const waitSettings& w) {
    handlers.push_back(waitHandler<bk::createOption>(w));
    return client->Create(name, handlers);
  });
}

void createOptions::logFlagValues(const std::vector<std::string>& excluded) const {
  log::Debug("backup flag values", {{"exclude-namespaces", excluded},
                                    {"include-namespaces", includeNamespaces},
                                    {"exclude-resources", excludeResources},
                                    {"include-resources", includeResources},
                                    {"include-cluster-resources", includeClusterResources.String()},
                                    {"ttl", util::FormatDuration(ttl)},
                                    {"csi-snapshot-timeout", util::FormatDuration(csiSnapshotTimeout)}});
}

std::unique_ptr<cli::Command> NewCreateCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                               cmd::GlobalOptions&) {
  auto o = std::make_shared<createOptions>(streams, f);
  auto cmd = newCreationCommand(o, "create NAME", kCreateShort, kCreateLong);
  auto& flags = cmd->Flags();
  flags.Var(&o->includeClusterResources, "include-cluster-resources", "",
            includeClusterResourcesHelp("in the backup"));
  flags.Duration(&o->ttl, "ttl", "", "Backup ttl");
  flags.Duration(&o->csiSnapshotTimeout, "csi-snapshot-timeout", "", "Backup csi snapshot timeout");
  for (const char* hidden : {"include-cluster-resources", "ttl", "csi-snapshot-timeout"})
    flags.MarkHidden(hidden);
  return cmd;
}

}  // namespace tarvex::cmd::backup
