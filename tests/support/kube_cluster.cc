#include "support/kube_cluster.h"

#include <thread>

namespace tarvex::testing {

void KubeClusterTest::SetUp() {
  ASSERT_TRUE(server_.Start().ok());
  kubeconfig_ = dir_.path() + "/kubeconfig";
  ASSERT_TRUE(server_.WriteKubeconfig(kubeconfig_).ok());
  auto connection = kube::NewKubeClient(kubeconfig_, "");
  ASSERT_TRUE(connection.ok()) << connection.error().Message();
  connection_ = *connection;
}

void KubeClusterTest::TearDown() { server_.Stop(); }

std::shared_ptr<kube::Client> KubeClusterTest::ConnectOn(util::Clock& clock) {
  auto connection = kube::NewKubeClient(kubeconfig_, "", {}, &clock);
  EXPECT_TRUE(connection.ok()) << connection.error().Message();
  return connection.ok() ? *connection : nullptr;
}

kubeserver::ResourceType CustomResource(std::string group, std::string version, std::string kind,
                                        std::string plural, bool namespaced) {
  kubeserver::ResourceType t;
  t.group = std::move(group);
  t.version = std::move(version);
  t.kind = std::move(kind);
  t.plural = std::move(plural);
  t.namespaced = namespaced;
  return t;
}

kubeserver::ApiStatus Forbidden(std::string message) {
  kubeserver::ApiStatus s;
  s.code = 403;
  s.reason = "Forbidden";
  s.message = std::move(message);
  return s;
}

kubeserver::Controller PodsGoWithTheirDeployment() {
  kubeserver::Controller gc;
  gc.group = "apps";
  gc.plural = "deployments";
  gc.events = {"DELETED"};
  gc.run = [](kubeserver::KubeServer& server, const std::string&, const boost::json::object& d) {
    std::string ns(d.at("metadata").at("namespace").as_string());
    auto pods = server.ListObjects("v1", "Pod", ns);
    if (!pods.ok()) return;
    for (const auto& p : *pods) {
      const auto& md = p.at("metadata").as_object();
      if (!md.contains("ownerReferences")) continue;
      for (const auto& r : md.at("ownerReferences").as_array()) {
        if (r.at("name") == d.at("metadata").at("name"))
          (void)server.DeleteObject("v1", "Pod", ns, std::string(md.at("name").as_string()));
      }
    }
  };
  return gc;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tarvex::testing
