#include <boost/json/array.hpp>

#include "cncf/node/client.h"
#include "kube/objects.h"

namespace tarvex::cncf::node {
namespace {

class KubeNodes : public NodeLister {
 public:
  explicit KubeNodes(std::shared_ptr<kube::Interface> connection) : connection_(std::move(connection)) {}

  // Page by page, keeping of each node its name and Ready condition, the
  // only ones the checker reads: a large cluster's node list never has to be
  // held whole.
  util::Result<std::vector<NodeInfo>> ListNodes() override {
    std::vector<NodeInfo> nodes;
    auto listed = connection_->RESTClient().Nodes().ListPages({}, [&nodes](kube::ListPage&& page) {
      if (page.Restarted) nodes.clear();
      for (const auto& item : page.Items) {
        if (!item.is_object()) continue;
        const auto& obj = item.get_object();
        NodeInfo info{kube::Name(obj), {}};
        if (const auto* conditions = kube::Field(obj, {"status", "conditions"});
            conditions && conditions->is_array()) {
          for (const auto& c : conditions->get_array()) {
            if (!c.is_object()) continue;
            std::string type = kube::StringField(c.get_object(), {"type"});
            if (type != "Ready") continue;
            info.Conditions.push_back({std::move(type), kube::StringField(c.get_object(), {"status"})});
          }
        }
        nodes.push_back(std::move(info));
      }
      return util::Ok();
    });
    if (!listed.ok()) return listed.error();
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
