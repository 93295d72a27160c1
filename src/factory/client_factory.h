#pragma once

#include <functional>
#include <memory>

#include "factory/factory.h"
#include "factory/load_error.h"

namespace tarvex::kube {
class Client;
}

namespace tarvex::factory {

class ClientFactory : public Factory {
 public:
  // opts is read at the first request, after the flags were parsed.
  explicit ClientFactory(const Options& opts) : opts_(opts) {}

  util::Result<std::shared_ptr<argo::Interface>> ArgoClient() override;
  util::Result<std::shared_ptr<backup::Interface>> BackupClient(
      const std::vector<backup::Option>& options) override;
  util::Result<std::shared_ptr<kube::Interface>> KubeClient() override;
  util::Result<std::shared_ptr<cncf::longhorn::Interface>> LonghornClient() override;
  util::Result<std::shared_ptr<cncf::registry::OCIClient>> RegistryClient() override;
  util::Clock& Clock() override;

  // How the connection is made; NewKubeClient unless a test replaces it.
  using KubeClientMaker = std::function<util::Result<std::shared_ptr<kube::Client>>(
      const std::string& path, const std::string& context)>;
  void SetKubeClientMaker(KubeClientMaker maker) { new_kube_client_ = std::move(maker); }

 private:
  // The cached connection, built on first use; failures are LoadErrors for
  // "kubernetes".
  util::Result<std::shared_ptr<kube::Client>> connection();

  const Options& opts_;
  KubeClientMaker new_kube_client_;
  std::shared_ptr<kube::Client> kubeClient;
  std::shared_ptr<cncf::longhorn::Interface> longhornClient;
  std::shared_ptr<argo::Interface> argoClient;
  std::shared_ptr<cncf::registry::OCIClient> registryClient;
  std::shared_ptr<backup::Interface> backupClient;
};

}  // namespace tarvex::factory
