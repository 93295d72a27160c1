#include "argo/client.h"

#include <boost/json/serialize.hpp>

#include "argo/application.h"
#include "config/product_names.h"
#include "kube/client.h"
#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::argo {
namespace {

const kube::GroupVersionResource kApplications{"argoproj.io", "v1alpha1", "applications"};

HealthStatusCode healthOf(const std::string& status) {
  if (status == "Healthy") return kHealthy;
  if (status == "Degraded") return kUnhealthy;
  return kUnknown;
}

}  // namespace

std::string Application::JSON() const {
  boost::json::object o;
  if (!Name.empty()) o["name"] = Name;
  if (!Version.empty()) o["version"] = Version;
  if (!HealthStatus.empty()) o["health"] = HealthStatus;
  return boost::json::serialize(o);
}

util::Result<std::vector<boost::json::object>> Client::listResources() const {
  auto list = applications_.List();
  if (!list.ok()) {
    return util::Wrapf(list.error(), "cannot list argo applications in namespace {}: {}", kNamespace);
  }
  std::vector<boost::json::object> out;
  out.reserve(list->Items.size());
  for (auto& item : list->Items) {
    if (item.is_object()) out.push_back(std::move(item.get_object()));
  }
  return out;
}

util::Result<std::vector<Application>> Client::List() {
  auto resources = listResources();
  if (!resources.ok()) return resources.error();
  std::vector<Application> out;
  for (const auto& object : *resources) {
    ApplicationResource resource = ApplicationResource::FromObject(object);
    Application app{resource.Name, resource.TargetRevision, healthOf(resource.HealthStatus)};
    log::Debug("added application to list", {{"application", app.JSON()}});
    out.push_back(std::move(app));
  }
  return out;
}

util::Result<apis::Manifest> Client::GetManifest(const extensions::ObserverGetter& observers,
                                                 const kube::TypedClient& kube) {
  auto listed = listResources();
  if (!listed.ok()) return listed.error();
  std::vector<ApplicationResource> resources;
  std::vector<std::string> names;
  for (const auto& object : *listed) {
    resources.push_back(ApplicationResource::FromObject(object));
    std::string product = config::GetProductName(resources.back().Name);
    if (!product.empty()) names.push_back(std::move(product));
  }
  apis::Manifest manifest = apis::FromProductList(names);

  for (const ApplicationResource& resource : resources) {
    log::Info(fmt::format("observing application {}", resource.Name));
    const std::string product = config::GetProductName(resource.Name);
    if (!config::IsProductName(product)) continue;
    std::shared_ptr<const extensions::Observer> observer = observers ? observers(product) : nullptr;
    if (!observer) continue;
    auto record = manifest.GetProduct(product);
    if (!record.ok()) {
      return util::Wrapf(record.error(), "cannot build product for application {}: {}", resource.Name);
    }
    if (*record == nullptr) {
      return util::Wrapf(util::Errorf("no record for product {}", product),
                         "cannot build product for application {}: {}", resource.Name);
    }
    if (auto observed = observer->Observe(&resource, kube, **record); !observed.ok()) {
      return util::Wrapf(observed.error(), "cannot create manifest for product {}: {}", resource.Name);
    }
  }
  return manifest;
}

util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config) {
  auto connection = kube::Client::NewForConfig(config);
  if (!connection.ok()) return util::Wrapf(connection.error(), "cannot create argocd client: {}");
  log::Debug("created argocd client");
  return std::make_shared<Client>((*connection)->DynamicClient().Resource(kApplications, kNamespace));
}

}  // namespace tarvex::argo
