#include <fmt/format.h>

#include "cncf/registry/client.h"
#include "kube/client.h"
#include "log/logger.h"
#include "secrets/docker_registry.h"
#include "util/clock.h"

namespace tarvex::cncf::registry {
namespace {
constexpr const char* kDefaultHost = "localhost";
constexpr const char* kDefaultNodePort = "30071";
// A registry reached by its own name sits behind the cluster's HTTPS entry.
constexpr const char* kFqdnPort = "443";
}  // namespace

util::Result<std::unique_ptr<Client>> NewClient(const kube::Interface& connection, ClientOptions options) {
  const kube::TypedClient& typed = connection.RESTClient();
  auto creds = secrets::GetDockerRegistryCredentials(typed);
  if (!creds.ok()) return util::Wrapf(creds.error(), "could not get credentials for docker registry: {}");
  std::string host, port;
  if (auto fqdn = secrets::GetDockerRegistryFqdn(typed); fqdn.ok()) {
    host = *fqdn;
    port = kFqdnPort;
  } else {
    log::Debug(fmt::format("hostname not found in cluster configuration, defaulting to {}", kDefaultHost));
    host = kDefaultHost;
    if (auto node_port = secrets::GetDockerRegistryPort(typed); node_port.ok()) {
      port = *node_port;
    } else {
      log::Debug(fmt::format("port not found in cluster configuration, defaulting to {}", kDefaultNodePort));
      port = kDefaultNodePort;
    }
  }
  std::string url = fmt::format("{}:{}", host, port);
  log::Info(fmt::format("registry client configuration: {}", url));
  // Token lifetimes run on the connection's clock, as its other waits do.
  if (options.Clock == nullptr) options.Clock = &connection.Clock();
  return NewClientForCredentials(url, creds->Username, creds->Password, std::move(options));
}

}  // namespace tarvex::cncf::registry
