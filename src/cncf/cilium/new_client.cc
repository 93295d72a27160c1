#include "cncf/cilium/client.h"
#include "kube/api_error.h"
#include "kube/objects.h"

namespace tarvex::cncf::cilium {
namespace {

class KubeDeployments : public DeploymentReader {
 public:
  explicit KubeDeployments(std::shared_ptr<kube::Interface> connection)
      : connection_(std::move(connection)) {}

  util::Result<std::optional<DeploymentReplicas>> GetDeployment(const std::string& ns,
                                                                const std::string& name) override {
    auto obj = connection_->RESTClient().Deployments(ns).Get(name);
    if (!obj.ok()) {
      if (kube::IsNotFound(obj.error())) return std::optional<DeploymentReplicas>();
      return obj.error();
    }
    // An unset spec.replicas means one replica, as the API server defaults it.
    return std::optional<DeploymentReplicas>(DeploymentReplicas{
        kube::IntField(*obj, {"spec", "replicas"}, 1), kube::IntField(*obj, {"status", "readyReplicas"}, 0)});
  }

 private:
  std::shared_ptr<kube::Interface> connection_;
};

}  // namespace

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::make_shared<KubeDeployments>(std::move(connection)));
}

}  // namespace tarvex::cncf::cilium
