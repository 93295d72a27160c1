#include "factory/client_factory.h"

#include "argo/client.h"
#include "backup/client.h"
#include "cncf/longhorn/client.h"
#include "cncf/registry/client.h"
#include "kube/client.h"
#include "util/clock.h"

namespace tarvex::factory {

util::Result<std::shared_ptr<kube::Client>> ClientFactory::connection() {
  if (kubeClient) return kubeClient;
  auto made = new_kube_client_ ? new_kube_client_(opts_.KubeConfigPath, opts_.KubeContext)
                               : kube::NewKubeClient(opts_.KubeConfigPath, opts_.KubeContext, {}, opts_.Clock,
                                                     opts_.RequestTimeout);
  if (!made.ok()) return NewLoadError("kubernetes", made.error());
  kubeClient = std::move(*made);
  return kubeClient;
}

util::Clock& ClientFactory::Clock() { return opts_.Clock != nullptr ? *opts_.Clock : util::SystemClock(); }

util::Result<std::shared_ptr<argo::Interface>> ClientFactory::ArgoClient() {
  if (argoClient) return argoClient;
  TARVEX_ASSIGN_OR_RETURN(auto conn, connection());
  // Over the Kubernetes connection itself: the applications and then the
  // products' secrets share its kept-alive connections.
  argoClient = argo::NewForConnection(*conn);
  return argoClient;
}

util::Result<std::shared_ptr<kube::Interface>> ClientFactory::KubeClient() {
  TARVEX_ASSIGN_OR_RETURN(auto conn, connection());
  return std::shared_ptr<kube::Interface>(conn);
}

util::Result<std::shared_ptr<cncf::longhorn::Interface>> ClientFactory::LonghornClient() {
  if (longhornClient) return longhornClient;
  TARVEX_ASSIGN_OR_RETURN(auto conn, connection());
  auto made = cncf::longhorn::NewForConfig(conn->RESTConfig());
  if (!made.ok()) return NewLoadError("longhorn", made.error());
  longhornClient = std::move(*made);
  return longhornClient;
}

util::Result<std::shared_ptr<cncf::registry::OCIClient>> ClientFactory::RegistryClient() {
  if (registryClient) return registryClient;
  auto conn = connection();
  // The connection's own load error stays inside, so the message names both.
  if (!conn.ok()) return NewLoadError("registry", conn.error());
  cncf::registry::ClientOptions options = cncf::registry::DefaultClientOptions();
  options.Clock = &Clock();
  auto made = cncf::registry::NewClient(**conn, std::move(options));
  if (!made.ok()) return NewLoadError("registry", made.error());
  registryClient = std::move(*made);
  return registryClient;
}

util::Result<std::shared_ptr<backup::Interface>> ClientFactory::BackupClient(
    const std::vector<backup::Option>& options) {
  if (backupClient) return backupClient;
  TARVEX_ASSIGN_OR_RETURN(auto conn, connection());
  // The factory's clock first, so that a test's own WithClock still wins.
  std::vector<backup::Option> with_clock{backup::WithClock(Clock())};
  with_clock.insert(with_clock.end(), options.begin(), options.end());
  auto made = backup::NewForConfig(conn->RESTConfig(), with_clock);
  if (!made.ok()) return NewLoadError("backup", made.error());
  backupClient = std::move(*made);
  return backupClient;
}

}  // namespace tarvex::factory
