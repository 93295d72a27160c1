#include <boost/json/array.hpp>

#include "cncf/etcd/client.h"
#include "kube/objects.h"

namespace tarvex::cncf::etcd {
namespace {

class KubeEtcdPods : public EtcdPods {
 public:
  explicit KubeEtcdPods(std::shared_ptr<kube::Interface> connection) : connection_(std::move(connection)) {}

  util::Result<std::vector<std::string>> ListPods(const std::string& ns,
                                                  const std::map<std::string, std::string>& labels) override {
    kube::ListOptions options;
    options.LabelSelector = kube::SelectorFromLabels(labels);
    TARVEX_ASSIGN_OR_RETURN(auto list, connection_->RESTClient().Pods(ns).List(options));
    std::vector<std::string> names;
    for (const auto& item : list.Items) {
      if (item.is_object()) names.push_back(kube::Name(item.get_object()));
    }
    return names;
  }

  kube::ExecResult Exec(const kube::ExecRequest& request) override {
    return connection_->RESTClient().Exec(request);
  }

 private:
  std::shared_ptr<kube::Interface> connection_;
};

}  // namespace

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::make_shared<KubeEtcdPods>(std::move(connection)));
}

}  // namespace tarvex::cncf::etcd
