#pragma once

// Everything needed to reach one API server: its address, how its
// certificate is checked and how we authenticate. Made from a kubeconfig
// context or from the pod's service account.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex::util {
class Clock;
}

namespace tarvex::kube {

// A client.authentication.k8s.io exec credential plugin.
struct ExecConfig {
  std::string APIVersion;  // client.authentication.k8s.io/v1 or v1beta1
  std::string Command;     // a bare name is looked up in PATH
  std::vector<std::string> Args;
  std::vector<std::pair<std::string, std::string>> Env;
  std::string InteractiveMode;  // "Never", "IfAvailable", "Always"
  bool ProvideClusterInfo = false;
  std::string InstallHint;
};

// A user's auth-provider entry ("oidc" is the one still spoken).
struct AuthProviderConfig {
  std::string Name;
  std::map<std::string, std::string> Config;
};

struct TLSClientConfig {
  bool Insecure = false;   // insecure-skip-tls-verify
  std::string ServerName;  // tls-server-name
  // Paths are absolute (resolved against the kubeconfig's directory); the
  // *Data fields hold PEM text and win over the paths.
  std::string CAFile;
  std::string CAData;
  std::string CertFile;
  std::string CertData;
  std::string KeyFile;
  std::string KeyData;
};

// Acting as another user (kubeconfig "as", "as-uid", "as-groups",
// "as-user-extra"); sent as Impersonate-* headers on every request.
struct ImpersonationConfig {
  std::string UserName;
  std::string UID;
  std::vector<std::string> Groups;
  std::vector<std::pair<std::string, std::vector<std::string>>> Extra;
};

struct RestConfig {
  std::string Host;  // "https://host:port", maybe with a path prefix
  TLSClientConfig TLS;
  std::string BearerToken;
  std::string BearerTokenFile;  // re-read when the token is needed
  std::string Username;
  std::string Password;
  std::optional<ExecConfig> Exec;
  ImpersonationConfig Impersonate;
  std::optional<AuthProviderConfig> AuthProvider;
  // Where refreshed auth-provider tokens are written back: the kubeconfig
  // file that holds the user, and the user's name.
  std::string AuthProviderFile;
  std::string AuthProviderUser;
  std::string ProxyURL;             // proxy-url; empty: the environment's proxies
  bool DisableCompression = false;  // disable-compression: no gzip asked for
  // The cluster entry, handed to exec plugins that ask for it.
  std::string ClusterServer;
  std::string ClusterCAData;
  std::string ClusterExecConfig;  // the cluster's exec extension as JSON text, or ""
  // What the connection's waits (Retry-After, watch back-off, watch
  // timeouts) and credential expiry run on; nullptr: util::SystemClock().
  util::Clock* Clock = nullptr;
  // The longest a request may wait at each step (connect, handshake, answer,
  // each piece of the body), and no repeat after Retry-After: for callers
  // that must answer soon, such as shell completion. Zero: the transport's
  // own bounds.
  std::chrono::milliseconds Timeout{0};
};

}  // namespace tarvex::kube
