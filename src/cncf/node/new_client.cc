#include "cncf/node/client.h"
#include "cncf/node/node_pages.h"

namespace tarvex::cncf::node {
namespace {

class KubeNodes : public NodeLister {
 public:
  explicit KubeNodes(std::shared_ptr<kube::Interface> connection) : connection_(std::move(connection)) {}

  // Page by page, each page parsed as it arrives, keeping of each node its
  // name and Ready condition, the only ones the checker reads: a large
  // cluster's node list is never held, not even a page of it.
  util::Result<std::vector<NodeInfo>> ListNodes() override {
    return ListNodePages(connection_->RESTClient().Nodes());
  }

 private:
  std::shared_ptr<kube::Interface> connection_;
};

}  // namespace

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::make_shared<KubeNodes>(std::move(connection)));
}

}  // namespace tarvex::cncf::node
