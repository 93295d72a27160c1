#pragma once

// Running a client.authentication.k8s.io exec credential plugin: the command
// is started directly (no shell) with the kubeconfig's environment and
// KUBERNETES_EXEC_INFO, and prints an ExecCredential on its standard output.

#include <chrono>
#include <optional>
#include <string>

#include "kube/rest_config.h"
#include "util/error.h"

namespace tarvex::kube {

struct ExecCredential {
  std::string Token;
  std::string ClientCertificatePEM;
  std::string ClientKeyPEM;
  std::optional<std::chrono::system_clock::time_point> Expiry;
};

// Runs the plugin of config.Exec. Errors read as client-go's ("exec:
// executable x failed with exit code 1").
util::Result<ExecCredential> RunExecPlugin(const RestConfig& config);

}  // namespace tarvex::kube
