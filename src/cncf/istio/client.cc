#include "cncf/istio/client.h"

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <optional>
#include <system_error>
#include <thread>

#include "cncf/istio/output_rules.h"
#include "cncf/istio/pod_wait.h"
#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::cncf::istio {

Client::Client(std::shared_ptr<kube::Interface> client, ValidationDeploymentOptions options,
               Executor executor)
    : client_(std::move(client)),
      validationDeploymentOptions_(std::move(options)),
      executor_(std::move(executor)) {
  if (!executor_) {
    executor_ = [c = client_](const kube::ExecRequest& r) { return c->RESTClient().Exec(r); };
  }
}

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::move(connection), ValidationDeploymentOptions{});
}

util::Result<boost::json::array> Client::listPodsWithLabel(const std::map<std::string, std::string>& labels,
                                                           const std::string& ns) {
  kube::ListOptions options;
  options.LabelSelector = kube::SelectorFromLabels(labels);
  auto list = client_->RESTClient().Pods(ns).List(options);
  if (!list.ok()) {
    log::Debug(fmt::format("error while retrieving pods list with labels {}: {:?}", options.LabelSelector,
                           list.error().Message()));
    return util::Wrapf(list.error(), "error while retrieving pods list with labels {}: {}",
                       options.LabelSelector);
  }
  return std::move(list->Items);
}

health::Report Client::Check() {
  const std::string& ns = validationDeploymentOptions_.namespace_;
  health::Report report;
  // The version is read while the pods are listed, to spare a round trip;
  // it is used only when there are pods.
  std::optional<std::string> version;
  auto read_version = [this] {
    std::string v;
    if (auto istiod = client_->RESTClient().Deployments("istio-system").Get("istiod"); istiod.ok()) {
      auto labels = kube::Labels(*istiod);
      if (auto it = labels.find("operator.istio.io/version"); it != labels.end()) v = it->second;
    }
    return v;
  };
  std::jthread reading;
  try {
    reading = std::jthread([&version, &read_version] { version = read_version(); });
  } catch (const std::system_error&) {
    // No thread to be had: read after the listing, as needed.
  }
  auto pods = listPodsWithLabel({{"app", "istiod"}}, ns);
  if (reading.joinable()) reading.join();
  if (!pods.ok()) {
    log::Debug(fmt::format("Failed to get istio pods. Error: {}", pods.error().Message()));
    report.Add({"ISTIOD_EXISTS", "Failed to get istio pods", health::StatusError});
    return report;
  }
  if (pods->empty()) {
    report.Add({"ISTIOD_EXISTS", "The istio pods are missing", health::StatusUnhealthy});
    return report;
  }
  log::Info(fmt::format("found {} pods for istio", pods->size()));
  if (!version) version = read_version();
  report.Add({"ISTIOD_EXISTS", "The istio pods are present and running version - " + *version,
              health::StatusHealthy});
  size_t ready = 0;
  health::FailingObjects not_ready;
  for (const auto& pod : *pods) {
    if (!pod.is_object()) continue;
    if (kube::ConditionStatus(pod.get_object(), "Ready") == "True") {
      ++ready;
    } else {
      log::Warn(fmt::format("pod {} is not ready", kube::Name(pod.get_object())));
      not_ready.Pods.push_back(kube::Name(pod.get_object()));
    }
  }
  if (ready == pods->size()) {
    report.Add({"ISTIOD_READY", "All the istio pods are ready", health::StatusHealthy});
  } else {
    report.Add({"ISTIOD_READY", "Some of the istio pods are not ready", health::StatusError},
               std::move(not_ready));
  }
  return report;
}

health::Report Client::Test() {
  health::Report report;
  if (util::Status created = createIstioValidationPod(); !created.ok()) {
    report.Add(
        {"ISTIO_SYNC_STATUS", "Unable to create validation pod to perform the check", health::StatusWarning});
    report.Add({"ISTIO_ENVOY_CONFIG_STATUS", "Unable to create validation pod to perform the check",
                health::StatusWarning});
    (void)cleanUpValidationDeploymentAndRbacObjects();
    return report;
  }
  report.Add(performEnvoyStatusChecks());
  report.Add(performEnvoyConfigChecks());
  if (util::Status cleaned = cleanUpValidationDeploymentAndRbacObjects(); !cleaned.ok()) {
    log::Debug(
        fmt::format("failed to clean up all validation/test resources. Err - {}", cleaned.error().Message()));
    report.Add({"ISTIO_VALIDATION_CLEANUP", "Failed to clean up validation resources", health::StatusError});
  }
  return report;
}

CommandOutcome Client::runCommand(const std::string& command, const std::string& pod) {
  kube::ExecRequest request;
  request.Namespace = validationDeploymentOptions_.namespace_;
  request.Pod = pod;
  request.Command = {"sh", "-c", command};
  // Standard input is requested but nothing is sent: istioctl reads none.
  request.Stdin = std::string();
  request.TTY = true;
  kube::ExecResult result = executor_(request);
  if (!result.Status.ok()) {
    if (!result.Stdout.empty()) {
      log::Debug(fmt::format("received error {} during execution of command {}",
                             "Output: " + result.Stdout + "\n Error: " + result.Stderr, command));
    }
    return {result.Stderr, true, result.Status.error()};
  }
  log::Debug("Health check successful.");
  return {result.Stdout, false, std::nullopt};
}

health::Result Client::performEnvoyStatusChecks() {
  auto pods = listPodsWithLabel({{"app", kValidationPodLabel}}, validationDeploymentOptions_.namespace_);
  if (!pods.ok() || pods->empty() || !pods->front().is_object()) {
    return {"ISTIO_SYNC_STATUS", "No validation pod found", health::StatusError};
  }
  CommandOutcome out = runCommand("istioctl ps", kube::Name(pods->front().get_object()));
  if (out.Failed) {
    if (out.Err) log::Debug(fmt::format("cannot capture envoy configuration status: {}", out.Err->Message()));
    return {"ISTIO_SYNC_STATUS", "Error capturing envoy configs status", health::StatusError};
  }
  if (auto stale = FindStaleLine(out.Output)) {
    log::Debug("stale Entry in sync status : " + *stale);
    return {"ISTIO_SYNC_STATUS", "Some sync status are stale", health::StatusError};
  }
  return {"ISTIO_SYNC_STATUS", "Istio sync status is up-to-date", health::StatusHealthy};
}

health::Result Client::performEnvoyConfigChecks() {
  auto pods = listPodsWithLabel({{"app", kValidationPodLabel}}, "istio-system");
  if (!pods.ok() || pods->empty() || !pods->front().is_object()) {
    return {"ISTIO_ENVOY_CONFIG_STATUS", "Error capturing envoy configs status", health::StatusError};
  }
  CommandOutcome out = runCommand("istioctl analyze -A", kube::Name(pods->front().get_object()));
  if (out.Failed) {
    log::Debug(fmt::format("warnings in envoy configs status: {}", out.Err ? out.Err->Message() : "<nil>"));
    return {"ISTIO_ENVOY_CONFIG_STATUS", "Warnings in envoy configs status", health::StatusWarning};
  }
  if (auto finding = FindConfigFinding(out.Output)) {
    log::Debug(fmt::format("istio config checks - {:?}", *finding));
    return {"ISTIO_ENVOY_CONFIG_STATUS", "Istio envoy configs are not healthy", health::StatusUnhealthy};
  }
  return {"ISTIO_ENVOY_CONFIG_STATUS", "Istio envoy configs are healthy", health::StatusHealthy};
}

util::Status Client::waitPodRunning(std::chrono::milliseconds timeout) {
  const ValidationDeploymentOptions& o = validationDeploymentOptions_;
  auto createPodWatcher = [&]() -> util::Result<std::unique_ptr<kube::Watcher>> {
    kube::ListOptions options;
    options.LabelSelector = std::string("app=") + kValidationPodLabel;
    return client_->RESTClient().Pods(o.namespace_).Watch(options);
  };
  return WaitPodRunning(createPodWatcher, timeout, client_->Clock());
}

}  // namespace tarvex::cncf::istio
