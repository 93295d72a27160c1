#include <algorithm>
#include <boost/json/array.hpp>
#include <system_error>
#include <thread>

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

  // Each exec is a connection of its own that spends most of its time
  // waiting for the member, so they overlap: at most kInFlight at once.
  std::vector<kube::ExecResult> ExecEach(const std::vector<kube::ExecRequest>& requests) override {
    constexpr size_t kInFlight = 8;
    std::vector<kube::ExecResult> results(requests.size());
    for (size_t first = 0; first < requests.size(); first += kInFlight) {
      std::vector<std::jthread> running;
      for (size_t i = first; i < std::min(requests.size(), first + kInFlight); ++i) {
        try {
          running.emplace_back([this, &requests, &results, i] { results[i] = Exec(requests[i]); });
        } catch (const std::system_error&) {
          results[i] = Exec(requests[i]);  // no thread to be had: here, then
        }
      }
    }
    return results;
  }

 private:
  std::shared_ptr<kube::Interface> connection_;
};

}  // namespace

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::make_shared<KubeEtcdPods>(std::move(connection)));
}

}  // namespace tarvex::cncf::etcd
