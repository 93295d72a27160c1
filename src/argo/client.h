#pragma once

// The bridge from the cluster's Argo CD applications back to a Manifest: each
// product's application is found by name and its record filled by the
// product's observer.

#include <memory>
#include <string>
#include <vector>

#include "apis/manifest.h"
#include "extensions/registry.h"
#include "kube/resource_client.h"
#include "util/error.h"

namespace tarvex::kube {
class Interface;
struct RestConfig;
class TypedClient;
}  // namespace tarvex::kube

namespace tarvex::argo {

// The namespace the suite's applications live in.
inline constexpr const char* kNamespace = "argocd";

// "Healthy", "Unhealthy" (Argo CD's "Degraded") or "Unknown" (anything else).
using HealthStatusCode = std::string;
inline constexpr const char* kHealthy = "Healthy";
inline constexpr const char* kUnhealthy = "Unhealthy";
inline constexpr const char* kUnknown = "Unknown";

// The summary of one application.
struct Application {
  std::string Name;
  std::string Version;  // spec.source.targetRevision
  HealthStatusCode HealthStatus;

  // {"name", "version", "health"}, each left out when empty.
  std::string JSON() const;
  bool operator==(const Application&) const = default;
};

// The Argo CD client as the factory hands it out.
class Interface {
 public:
  virtual ~Interface() = default;
  // The live Manifest: an empty record for every product that has an
  // application, filled by its observer from the application and the
  // product's secrets (read through kube).
  virtual util::Result<apis::Manifest> GetManifest(const extensions::ObserverGetter& observers,
                                                   const kube::TypedClient& kube) = 0;
  // Every application of the namespace, in the server's order.
  virtual util::Result<std::vector<Application>> List() = 0;
};

class Client : public Interface {
 public:
  // applications: the Application resource in kNamespace.
  explicit Client(kube::ResourceClient applications) : applications_(std::move(applications)) {}

  // The observations run concurrently (kObservationsInFlight at most); their
  // log entries and the first failure come out in list order, as if they
  // had run one after the other.
  util::Result<apis::Manifest> GetManifest(const extensions::ObserverGetter& observers,
                                           const kube::TypedClient& kube) override;
  util::Result<std::vector<Application>> List() override;

 private:
  util::Result<std::vector<boost::json::object>> listResources() const;

  kube::ResourceClient applications_;
};

// The client over its own connection made from config; fails with "cannot
// create argocd client: %w".
util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config);

// The client over an existing connection and its kept-alive connections, so
// that the applications and the products' secrets share one pool (one TLS
// handshake, not two).
std::shared_ptr<Client> NewForConnection(const kube::Interface& connection);

// How many observations, and so secret reads, run at once while the live
// Manifest is read.
inline constexpr size_t kObservationsInFlight = 8;

}  // namespace tarvex::argo
