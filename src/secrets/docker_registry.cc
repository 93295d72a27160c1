#include "secrets/docker_registry.h"

#include "kube/objects.h"
#include "util/go_quote.h"

namespace tarvex::secrets {
namespace {

constexpr const char* kCredentialsSecret = "docker-registry-credentials";
constexpr const char* kCredentialsNamespace = "tarvex";
constexpr const char* kClusterConfigSecret = "service-cluster-configurations";
constexpr const char* kClusterConfigNamespace = "tarvex-infra";

util::Error missingKey(const std::string& key, const std::string& secret) {
  return util::Errorf("expected key {} not found in secret {}", util::GoQuote(key), util::GoQuote(secret));
}

std::string trimSpace(const std::string& s) {
  const char* blanks = " \t\n\r\v\f";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

util::Result<DockerRegistryCredentials> GetDockerRegistryCredentials(const kube::TypedClient& client) {
  auto secret = client.Secrets(kCredentialsNamespace).Get(kCredentialsSecret);
  if (!secret.ok()) return util::Wrapf(secret.error(), "failed to get docker registry credentials: {}");
  auto data = kube::SecretData(*secret);
  if (!data.ok()) return util::Wrapf(data.error(), "failed to get docker registry credentials: {}");
  DockerRegistryCredentials creds;
  auto user = data->find("username");
  if (user == data->end()) return missingKey("username", kCredentialsSecret);
  creds.Username = user->second;
  auto password = data->find("password");
  if (password == data->end()) return missingKey("password", kCredentialsSecret);
  creds.Password = password->second;
  return creds;
}

util::Result<std::string> getClusterConfig(const kube::TypedClient& client, const std::string& key) {
  auto secret = client.Secrets(kClusterConfigNamespace).Get(kClusterConfigSecret);
  // The same words whichever key was asked for: callers read them as "the
  // registry settings are not there".
  if (!secret.ok()) return util::Wrapf(secret.error(), "failed to get docker registry port: {}");
  auto data = kube::SecretData(*secret);
  if (!data.ok()) return util::Wrapf(data.error(), "failed to get docker registry port: {}");
  auto it = data->find(key);
  if (it == data->end()) return missingKey(key, kClusterConfigSecret);
  return trimSpace(it->second);
}

util::Result<std::string> GetDockerRegistryFqdn(const kube::TypedClient& client) {
  return getClusterConfig(client, "REGISTRY_FQDN");
}

util::Result<std::string> GetDockerRegistryPort(const kube::TypedClient& client) {
  return getClusterConfig(client, "REGISTRY_NODEPORT");
}

}  // namespace tarvex::secrets
