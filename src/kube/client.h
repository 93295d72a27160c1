#pragma once

// The Kubernetes connection every cluster-facing command shares: the REST
// configuration, the typed client and the dynamic client over one set of
// kept-alive connections.

#include <chrono>
#include <memory>
#include <string>

#include "kube/kubeconfig.h"
#include "kube/resource_client.h"
#include "kube/rest_config.h"
#include "kube/typed_client.h"
#include "util/error.h"

namespace tarvex::kube {

class Interface {
 public:
  virtual ~Interface() = default;
  virtual const kube::DynamicClient& DynamicClient() const = 0;
  virtual const kube::TypedClient& RESTClient() const = 0;
  virtual const kube::RestConfig& RESTConfig() const = 0;
  // The clock the connection's waits run on; what a caller waiting on its
  // watches measures time with too.
  virtual util::Clock& Clock() const = 0;
};

class Client : public Interface {
 public:
  const kube::DynamicClient& DynamicClient() const override { return dynamic_; }
  const kube::TypedClient& RESTClient() const override { return typed_; }
  const kube::RestConfig& RESTConfig() const override { return config_; }
  util::Clock& Clock() const override;

  // The kubeconfig path and context the connection was made with ("" when
  // the standard rules or the current context were used).
  const std::string& KubeConfigPath() const { return path_; }
  const std::string& ContextName() const { return context_; }

  // Connects to the cluster of `config` (sends nothing yet).
  static util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config);

 private:
  friend util::Result<std::shared_ptr<Client>> NewKubeClient(const std::string& path,
                                                             const std::string& context,
                                                             const InClusterEnvironment& in_cluster,
                                                             util::Clock* clock,
                                                             std::chrono::milliseconds timeout);
  Client(kube::RestConfig config, std::shared_ptr<RestTransport> transport);

  kube::RestConfig config_;
  std::shared_ptr<RestTransport> transport_;
  kube::TypedClient typed_;
  kube::DynamicClient dynamic_;
  std::string path_;
  std::string context_;
};

// Finds and configures the connection: the standard kubeconfig rules, or
// exactly `path` when given ("did not find kubeconfig path %s: %w", "error
// loading path %s: %w"), `context` overriding the current context, and the
// in-cluster fallback; KUBERNETES_MASTER, when set, is the server of a
// cluster that names none (as the Go client's defaults take it). Logs "using
// kubecontext: %s" / "using kubeconfig: %s" at info level. No request is sent. The connection runs on `clock`
// (RestConfig::Clock; nullptr: the system clock), its requests bounded by
// `timeout` (RestConfig::Timeout; zero: the transport's own bounds).
util::Result<std::shared_ptr<Client>> NewKubeClient(const std::string& path, const std::string& context,
                                                    const InClusterEnvironment& in_cluster = {},
                                                    util::Clock* clock = nullptr,
                                                    std::chrono::milliseconds timeout = {});

}  // namespace tarvex::kube
