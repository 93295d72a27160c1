#pragma once

// Loading kubeconfig files as kubectl does: the KUBECONFIG list merged (for
// clusters, users and contexts the first file naming an entry wins; the first
// current-context set wins) or ~/.kube/config; an explicit file instead of
// both; a context override; the pod's service account as the fallback.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kube/rest_config.h"
#include "util/error.h"

namespace tarvex::kube {

struct KubeCluster {
  std::string Server;
  std::string CertificateAuthority;      // absolute path
  std::string CertificateAuthorityData;  // PEM (decoded from base64)
  bool InsecureSkipTLSVerify = false;
  std::string TLSServerName;
  std::string ProxyURL;
  bool DisableCompression = false;
  // The extension named "client.authentication.k8s.io/exec", as JSON text
  // ("" when there is none): handed to exec plugins that ask for the cluster.
  std::string ExecExtension;
};

struct KubeUser {
  std::string ClientCertificate;      // absolute path
  std::string ClientCertificateData;  // PEM
  std::string ClientKey;
  std::string ClientKeyData;
  std::string Token;
  std::string TokenFile;
  std::string Username;
  std::string Password;
  std::optional<ExecConfig> Exec;
  std::optional<AuthProviderConfig> AuthProvider;
  ImpersonationConfig Impersonate;  // as, as-uid, as-groups, as-user-extra
  std::string LocationOfOrigin;     // the file the entry came from
};

struct KubeContext {
  std::string Cluster;
  std::string User;
  std::string Namespace;
};

// The merged view of one or more kubeconfig files.
struct KubeConfig {
  std::map<std::string, KubeCluster> Clusters;
  std::map<std::string, KubeUser> Users;
  std::map<std::string, KubeContext> Contexts;
  std::string CurrentContext;
};

// Parses one file; relative paths in it resolve against its directory.
util::Result<KubeConfig> LoadKubeConfigFile(const std::string& path);

// Merges into `into` what it lacks from `from` (first definition wins).
void MergeKubeConfig(KubeConfig& into, const KubeConfig& from);

struct LoadingRules {
  // Exactly this file when set (a missing file is an error).
  std::string ExplicitPath;
  // Otherwise these, in order (missing ones are skipped). DefaultLoadingRules
  // fills them from KUBECONFIG or ~/.kube/config.
  std::vector<std::string> Precedence;
};

// KUBECONFIG's list (":"-separated, empty entries dropped, duplicates once),
// else $HOME/.kube/config.
LoadingRules DefaultLoadingRules();

struct ConfigOverrides {
  std::string CurrentContext;  // --context
  // The server of a cluster that names none (KUBERNETES_MASTER, as the Go
  // client's defaults take it); empty: no default.
  std::string DefaultServer;
};

// The pod's service account, read for the in-cluster configuration.
struct InClusterEnvironment {
  // Usually /var/run/secrets/kubernetes.io/serviceaccount.
  std::string ServiceAccountDir = "/var/run/secrets/kubernetes.io/serviceaccount";
};

// Loads the files of the rules, applies the overrides and resolves the
// REST configuration of the chosen context, falling back to the pod's
// service account when the files give no configuration at all. Messages are
// kubectl's: `invalid configuration: no configuration has been provided, try
// setting KUBERNETES_MASTER environment variable`, `context "x" does not
// exist`, ...
util::Result<RestConfig> ResolveRestConfig(const LoadingRules& rules, const ConfigOverrides& overrides,
                                           const InClusterEnvironment& in_cluster = {});

// The configuration of a process running in a pod, or an error when it does
// not (`unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and
// KUBERNETES_SERVICE_PORT must be defined`).
util::Result<RestConfig> InClusterConfig(const InClusterEnvironment& env = {});

}  // namespace tarvex::kube
