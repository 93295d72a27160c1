#include "argo/client.h"

#include <algorithm>
#include <atomic>
#include <boost/json/serialize.hpp>
#include <optional>
#include <system_error>
#include <thread>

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
  TARVEX_ASSIGN_OR_RETURN(auto resources, listResources());
  std::vector<Application> out;
  for (const auto& object : resources) {
    ApplicationResource resource = ApplicationResource::FromObject(object);
    Application app{resource.Name, resource.TargetRevision, healthOf(resource.HealthStatus)};
    log::Debug("added application to list", {{"application", app.JSON()}});
    out.push_back(std::move(app));
  }
  return out;
}

namespace {

// One application of the list, and what observing it gave.
struct Observation {
  const ApplicationResource* resource = nullptr;
  std::shared_ptr<const extensions::Observer> observer;  // none: nothing to observe
  apis::Product* record = nullptr;
  std::optional<util::Error> failure;  // before any observation: the record could not be had
  util::Status observed;
  std::vector<std::string> log;  // the observer's entries, held for their turn
};

void observe(Observation& o, const kube::TypedClient& kube) {
  log::Capture capture;
  o.observed = o.observer->Observe(o.resource, kube, *o.record);
  o.log = capture.Take();
}

// Runs every observation, at most `bound` at a time; returns when all ended.
void observeAll(std::vector<Observation>& all, const kube::TypedClient& kube, size_t bound) {
  std::vector<Observation*> work;
  for (Observation& o : all) {
    if (o.observer) work.push_back(&o);
  }
  if (work.size() <= 1) {
    for (Observation* o : work) observe(*o, kube);
    return;
  }
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < work.size();) observe(*work[i], kube);
  };
  // This thread works too; a thread the system refuses only means fewer at once.
  std::vector<std::thread> others;
  try {
    for (size_t n = std::min(bound, work.size()); others.size() + 1 < n;) others.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  worker();
  for (std::thread& t : others) t.join();
}

}  // namespace

util::Result<apis::Manifest> Client::GetManifest(const extensions::ObserverGetter& observers,
                                                 const kube::TypedClient& kube) {
  // The observations' secret reads go out together once the list is in:
  // the connections they will take are opened while it is under way.
  std::optional<std::thread> ahead;
  try {
    ahead.emplace([this] { applications_.Preconnect(kObservationsInFlight - 1); });
  } catch (const std::system_error&) {
  }
  auto listed = listResources();
  if (ahead) ahead->join();
  if (!listed.ok()) return listed.error();
  std::vector<ApplicationResource> resources;
  std::vector<std::string> names;
  for (const auto& object : *listed) {
    resources.push_back(ApplicationResource::FromObject(object));
    std::string product = config::GetProductName(resources.back().Name);
    if (!product.empty()) names.push_back(std::move(product));
  }
  apis::Manifest manifest = apis::FromProductList(names);

  // What each application asks for, up to the first that cannot be observed.
  std::vector<Observation> all;
  for (const ApplicationResource& resource : resources) {
    Observation& o = all.emplace_back();
    o.resource = &resource;
    const std::string product = config::GetProductName(resource.Name);
    if (!config::IsProductName(product)) continue;
    std::shared_ptr<const extensions::Observer> observer = observers ? observers(product) : nullptr;
    if (!observer) continue;
    auto record = manifest.GetProduct(product);
    if (!record.ok()) {
      o.failure = util::Wrapf(record.error(), "cannot build product for application {}: {}", resource.Name);
      break;
    }
    if (*record == nullptr) {
      o.failure = util::Wrapf(util::Errorf("no record for product {}", product),
                              "cannot build product for application {}: {}", resource.Name);
      break;
    }
    o.observer = std::move(observer);
    o.record = *record;
  }
  // Each observer fills its own record and reads its own secrets, so they
  // may run at once: on a real network the secret reads' round trips, not
  // the work, set the time.
  observeAll(all, kube, kObservationsInFlight);

  for (const Observation& o : all) {
    log::Info(fmt::format("observing application {}", o.resource->Name));
    if (o.failure) return *o.failure;
    if (!o.observer) continue;
    log::WriteCaptured(o.log);
    if (!o.observed.ok()) {
      return util::Wrapf(o.observed.error(), "cannot create manifest for product {}: {}", o.resource->Name);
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

std::shared_ptr<Client> NewForConnection(const kube::Interface& connection) {
  log::Debug("created argocd client");
  return std::make_shared<Client>(connection.DynamicClient().Resource(kApplications, kNamespace));
}

}  // namespace tarvex::argo
