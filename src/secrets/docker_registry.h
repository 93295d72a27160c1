#pragma once

// The in-cluster registry's credentials and address settings, as the
// installation stores them. Values are read, never written or logged.

#include <string>

#include "kube/typed_client.h"
#include "util/error.h"

namespace tarvex::secrets {

struct DockerRegistryCredentials {
  std::string Username;
  std::string Password;
};

// "username" and "password" of the secret "docker-registry-credentials" in
// "tarvex", verbatim (not trimmed).
util::Result<DockerRegistryCredentials> GetDockerRegistryCredentials(const kube::TypedClient& client);

// "REGISTRY_FQDN" of the cluster configuration secret, trimmed.
util::Result<std::string> GetDockerRegistryFqdn(const kube::TypedClient& client);
// "REGISTRY_NODEPORT" of the cluster configuration secret, trimmed.
util::Result<std::string> GetDockerRegistryPort(const kube::TypedClient& client);

// Any key of the secret "service-cluster-configurations" in "tarvex-infra",
// with surrounding white space removed.
util::Result<std::string> getClusterConfig(const kube::TypedClient& client, const std::string& key);

}  // namespace tarvex::secrets
