/*
 * Builds a cluster connection, either from a finished configuration or by resolving kubeconfig
 * rules, overrides and the in-cluster environment. Both ways end in one RestTransport, which the
 * typed and the dynamic client share.
 */
#include "kube/client.h"

#include <sys/stat.h>

#include <cerrno>

#include "kube/rest_transport.h"
#include "log/logger.h"
#include "util/os_error.h"

namespace tarvex::kube {

// transport is copied into each of the three members; moving it into one would leave the later
// ones with a null pointer.
Client::Client(kube::RestConfig config, std::shared_ptr<RestTransport> transport)
    : config_(std::move(config)), transport_(transport), typed_(transport), dynamic_(transport) {}

util::Clock& Client::Clock() const { return transport_->Clock(); }

util::Result<std::shared_ptr<Client>> Client::NewForConfig(const kube::RestConfig& config) {
  TARVEX_ASSIGN_OR_RETURN(auto transport, RestTransport::New(config));
  return std::shared_ptr<Client>(new Client(config, std::move(transport)));
}

util::Result<std::shared_ptr<Client>> NewKubeClient(const std::string& path, const std::string& context,
                                                    const InClusterEnvironment& in_cluster,
                                                    util::Clock* clock, std::chrono::milliseconds timeout) {
  LoadingRules rules = DefaultLoadingRules();
  ConfigOverrides overrides;
  if (const char* master = std::getenv("KUBERNETES_MASTER"); master != nullptr)
    overrides.DefaultServer = master;
  if (!context.empty()) {
    log::Info("using kubecontext: " + context);
    overrides.CurrentContext = context;
  }
  if (!path.empty()) {
    log::Info("using kubeconfig: " + path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // Saved at once, because building the error text may change errno before it is compared
      // below.
      int err = errno;
      util::Error cause = util::PathError("stat", path, err);
      if (err == ENOENT) return util::Wrapf(cause, "did not find kubeconfig path {}: {}", path);
      return util::Wrapf(cause, "error loading path {}: {}", path);
    }
    // With the default list emptied, only the named file is left to load.
    rules.ExplicitPath = path;
    rules.Precedence.clear();
  }
  TARVEX_ASSIGN_OR_RETURN(auto config, ResolveRestConfig(rules, overrides, in_cluster));
  // Clock and Timeout are set between resolving, which makes config, and RestTransport::New, which
  // has to see them.
  config.Clock = clock;
  config.Timeout = timeout;
  TARVEX_ASSIGN_OR_RETURN(auto transport, RestTransport::New(config));
  std::shared_ptr<Client> client(new Client(std::move(config), std::move(transport)));
  client->path_ = path;
  client->context_ = context;
  return client;
}

}  // namespace tarvex::kube
