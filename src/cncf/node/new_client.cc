#include <boost/json/array.hpp>

#include "cncf/node/client.h"
#include "kube/objects.h"

namespace tarvex::cncf::node {
namespace {

class KubeNodes : public NodeLister {
 public:
  explicit KubeNodes(std::shared_ptr<kube::Interface> connection) : connection_(std::move(connection)) {}

  util::Result<std::vector<NodeInfo>> ListNodes() override {
    auto list = connection_->RESTClient().Nodes().List();
    if (!list.ok()) return list.error();
    std::vector<NodeInfo> nodes;
    nodes.reserve(list->Items.size());
    for (const auto& item : list->Items) {
      if (!item.is_object()) continue;
      const auto& obj = item.get_object();
      NodeInfo info{kube::Name(obj), {}};
      if (const auto* conditions = kube::Field(obj, {"status", "conditions"});
          conditions && conditions->is_array()) {
        for (const auto& c : conditions->get_array()) {
          if (!c.is_object()) continue;
          info.Conditions.push_back(
              {kube::StringField(c.get_object(), {"type"}), kube::StringField(c.get_object(), {"status"})});
        }
      }
      nodes.push_back(std::move(info));
    }
    return nodes;
  }

 private:
  std::shared_ptr<kube::Interface> connection_;
};

}  // namespace

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::make_shared<KubeNodes>(std::move(connection)));
}

}  // namespace tarvex::cncf::node
