#pragma once

#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cncf/istio/validation_objects.h"
#include "health/checker.h"
#include "health/tester.h"
#include "kube/client.h"
#include "kube/exec.h"

namespace tarvex::cncf::istio {

// Runs a command in a pod; the typed client's exec unless a test gives another.
using Executor = std::function<kube::ExecResult(const kube::ExecRequest&)>;

// What runCommand gives back: the output (standard output on success, the
// standard error text on failure) and the error when the command failed.
struct CommandOutcome {
  std::string Output;
  bool Failed = false;
  std::optional<util::Error> Err;
};

// The Istio probe. As a checker it reads the control plane; as a tester it
// starts a short-lived validation pod, runs istioctl in it and removes
// everything it created.
class Client : public health::Checker, public health::Tester {
 public:
  Client(std::shared_ptr<kube::Interface> client, ValidationDeploymentOptions options,
         Executor executor = {});

  health::Report Check() override;
  // It reads the cluster through its own client only and holds nothing
  // another probe touches.
  bool RunsBesideOthers() const override { return true; }
  health::Report Test() override;
  std::string WaitingFor() const override { return "the Istio validation workload"; }

  // The steps of Test, in the order it runs them.
  util::Status createIstioValidationPod();
  util::Status createServiceAccountIfNotExist();
  util::Status createClusterRoleIfNotExist();
  util::Status createClusterRoleBindingIfNotExist();
  util::Result<boost::json::object> createValidationDeploymentIfNotExist();
  boost::json::object getValidationDeploymentObject();
  util::Status waitPodRunning(std::chrono::milliseconds timeout);
  health::Result performEnvoyStatusChecks();
  health::Result performEnvoyConfigChecks();
  util::Status cleanUpValidationDeploymentAndRbacObjects();

  util::Result<boost::json::array> listPodsWithLabel(const std::map<std::string, std::string>& labels,
                                                     const std::string& ns);
  CommandOutcome runCommand(const std::string& command, const std::string& pod);

 private:
  std::shared_ptr<kube::Interface> client_;
  ValidationDeploymentOptions validationDeploymentOptions_;
  Executor executor_;
};

// The Istio probe over the Kubernetes connection, with the standard
// validation options (namespace "istio-system", a 20-second wait).
std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection);

}  // namespace tarvex::cncf::istio
