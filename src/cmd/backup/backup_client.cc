#include "cmd/backup/backup_client.h"

namespace tarvex::cmd::backup {

util::Result<std::shared_ptr<tarvex::backup::Interface>> getBackupClient(factory::Factory& f,
                                                                         const std::string& ns) {
  std::vector<tarvex::backup::Option> options;
  if (!ns.empty()) options.push_back(tarvex::backup::WithNamespace(ns));
  auto client = f.BackupClient(options);
  if (!client.ok()) return util::Wrapf(client.error(), "cannot get backup client: {}");
  return client;
}

util::Result<std::shared_ptr<kube::Interface>> getKubeClient(factory::Factory& f) {
  auto client = f.KubeClient();
  if (!client.ok()) return util::Wrapf(client.error(), "could not get kube client: {}");
  return client;
}

}  // namespace tarvex::cmd::backup
