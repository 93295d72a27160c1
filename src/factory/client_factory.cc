#include "factory/client_factory.h"

#include "backup/client.h"
#include "cncf/longhorn/client.h"

namespace tarvex::factory {

util::Result<std::shared_ptr<kube::Client>> ClientFactory::connection() {
  if (kubeClient) return kubeClient;
  auto made = new_kube_client_ ? new_kube_client_(opts_.KubeConfigPath, opts_.KubeContext)
                               : kube::NewKubeClient(opts_.KubeConfigPath, opts_.KubeContext);
  if (!made.ok()) return NewLoadError("kubernetes", made.error());
  kubeClient = std::move(*made);
  return kubeClient;
}

util::Result<std::shared_ptr<kube::Interface>> ClientFactory::KubeClient() {
  auto conn = connection();
  if (!conn.ok()) return conn.error();
  return std::shared_ptr<kube::Interface>(*conn);
}

util::Result<std::shared_ptr<cncf::longhorn::Interface>> ClientFactory::LonghornClient() {
  if (longhornClient) return longhornClient;
  auto conn = connection();
  if (!conn.ok()) return conn.error();
  auto made = cncf::longhorn::NewForConfig((*conn)->RESTConfig());
  if (!made.ok()) return NewLoadError("longhorn", made.error());
  longhornClient = std::move(*made);
  return longhornClient;
}

util::Result<std::shared_ptr<backup::Interface>> ClientFactory::BackupClient(
    const std::vector<backup::Option>& options) {
  if (backupClient) return backupClient;
  auto conn = connection();
  if (!conn.ok()) return conn.error();
  auto made = backup::NewForConfig((*conn)->RESTConfig(), options);
  if (!made.ok()) return NewLoadError("backup", made.error());
  backupClient = std::move(*made);
  return backupClient;
}

}  // namespace tarvex::factory
