/*
 * Connects the Longhorn checker to a real cluster: NewForConfig opens a connection, wraps it in a
 * lister and hands that to Client. Listings then go through the dynamic client, which reads the
 * custom resource without a typed model of it.
 */
#include <boost/json/array.hpp>

#include "cncf/longhorn/client.h"
#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::cncf::longhorn {
namespace {

const kube::GroupVersionResource kVolumes{"longhorn.io", "v1beta1", "volumes"};

class KubeVolumes : public VolumeLister {
 public:
  explicit KubeVolumes(std::shared_ptr<kube::Client> connection) : connection_(std::move(connection)) {}

  util::Result<std::vector<Volume>> ListVolumes(const std::string& ns) override {
    TARVEX_ASSIGN_OR_RETURN(auto list, connection_->DynamicClient().Resource(kVolumes, ns).List());
    std::vector<Volume> volumes;
    for (const auto& item : list.Items) {
      // An item that is no JSON object is skipped, because get_object below needs one.
      if (!item.is_object()) continue;
      volumes.push_back(
          {kube::Name(item.get_object()), kube::StringField(item.get_object(), {"status", "robustness"})});
    }
    return volumes;
  }

 private:
  // Shared ownership keeps the connection alive as long as the checker that lists through it.
  std::shared_ptr<kube::Client> connection_;
};

}  // namespace

util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config) {
  auto connection = kube::Client::NewForConfig(config);
  if (!connection.ok()) return util::Wrapf(connection.error(), "cannot create longhorn client: {}");
  log::Debug("created longhorn client");
  return std::make_shared<Client>(std::make_shared<KubeVolumes>(std::move(*connection)));
}

}  // namespace tarvex::cncf::longhorn
