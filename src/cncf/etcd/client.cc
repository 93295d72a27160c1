#include "cncf/etcd/client.h"

#include <fmt/format.h>

#include "log/logger.h"

namespace tarvex::cncf::etcd {

const char* const kHealthCommand =
    "ETCDCTL_ENDPOINTS=https://127.0.0.1:2379 "
    "ETCDCTL_CACERT=/var/lib/rancher/rke2/server/tls/etcd/server-ca.crt "
    "ETCDCTL_CERT=/var/lib/rancher/rke2/server/tls/etcd/server-client.crt "
    "ETCDCTL_KEY=/var/lib/rancher/rke2/server/tls/etcd/server-client.key "
    "ETCDCTL_API=3 "
    "/usr/local/bin/etcdctl endpoint health";

const char* const kHealthyMarker = "https://127.0.0.1:2379 is healthy: successfully committed proposal";

namespace {
constexpr const char* kNamespace = "kube-system";
}  // namespace

kube::ExecRequest Client::healthRequest(const std::string& pod) {
  kube::ExecRequest request;
  request.Namespace = kNamespace;
  request.Pod = pod;
  request.Command = {"sh", "-c", kHealthCommand};
  // Standard input is requested but nothing is sent: etcdctl reads none, and
  // an operator's keystrokes have no business in a shell on a control-plane
  // node.
  request.Stdin = std::string();
  request.TTY = true;
  log::Info(fmt::format("Running the health command - {}", kHealthCommand));
  return request;
}

CommandOutcome Client::outcomeOf(kube::ExecResult result) {
  if (!result.Status.ok()) {
    log::Error(fmt::format("Received error {} during execution of command.", result.Stderr),
               {{"error", result.Status.error()}});
    return {std::move(result.Stderr), true, result.Status.error()};
  }
  log::Debug("Health check successful.");
  return {std::move(result.Stdout), false, std::nullopt};
}

CommandOutcome Client::runCommand(const std::string& pod) {
  return outcomeOf(client_->Exec(healthRequest(pod)));
}

health::Report Client::Check() {
  health::Report report;
  auto pods = client_->ListPods(kNamespace, {{"component", "etcd"}, {"tier", "control-plane"}});
  if (!pods.ok()) {
    report.Add({"ETCD_EXISTS", fmt::format("Failed to get etcd pods. Error: {}", pods.error().Message()),
                health::StatusError});
    return report;
  }
  if (pods->empty()) {
    log::Error("No etc pods were found.");
    report.Add({"ETCD_EXISTS", "The etcd pods are missing", health::StatusUnhealthy});
    return report;
  }
  log::Info(fmt::format("Found {} pods for etcd", pods->size()));
  report.Add({"ETCD_EXISTS", "The etcd pods are present", health::StatusHealthy});
  // The members are asked all at once; their results are read in list order.
  std::vector<kube::ExecRequest> requests;
  requests.reserve(pods->size());
  for (const std::string& pod : *pods) requests.push_back(healthRequest(pod));
  std::vector<kube::ExecResult> results = client_->ExecEach(requests);
  for (size_t i = 0; i < pods->size(); ++i) {
    const std::string& pod = (*pods)[i];
    CommandOutcome out = i < results.size() ? outcomeOf(std::move(results[i]))
                                            : CommandOutcome{"", true, util::Error::New("no result")};
    if (out.Failed) {
      log::Error(fmt::format("Failed to get the health of pod {}", pod));
      std::string text = out.Err ? out.Err->Message() : "<nil>";
      report.Add({"ETCD_HEALTHY", fmt::format("Failed to get health of etcd pods. Error: {}", text),
                  health::StatusError},
                 {{}, {pod}, {}});
    } else if (out.Output.find(kHealthyMarker) == std::string::npos) {
      log::Warn(fmt::format("Pod {} is not healthy", pod));
      report.Add({"ETCD_HEALTHY", "The etcd endpoints are unhealthy", health::StatusUnhealthy},
                 {{}, {pod}, {}});
    } else {
      log::Info(fmt::format("Pod {} is healthy", pod));
      report.Add({"ETCD_HEALTHY", "The etcd endpoints are healthy", health::StatusHealthy});
    }
  }
  return report;
}

}  // namespace tarvex::cncf::etcd
