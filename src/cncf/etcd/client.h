#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cncf/etcd/etcd_pods.h"
#include "health/checker.h"
#include "kube/client.h"

namespace tarvex::cncf::etcd {

// The shell command line that asks the etcd member of the pod for its health.
extern const char* const kHealthCommand;
// What etcdctl prints for a healthy endpoint.
extern const char* const kHealthyMarker;

// What runCommand gives back: the output (standard output on success, the
// standard error text on failure) and the error when the command failed.
struct CommandOutcome {
  std::string Output;
  bool Failed = false;
  std::optional<util::Error> Err;
};

// Checks that the etcd pods exist and that each member's endpoint is healthy.
class Client : public health::Checker {
 public:
  explicit Client(std::shared_ptr<EtcdPods> client) : client_(std::move(client)) {}
  health::Report Check() override;
  // It reads the cluster through its own client only and holds nothing
  // another probe touches.
  bool RunsBesideOthers() const override { return true; }

  CommandOutcome runCommand(const std::string& pod);

 private:
  // The health command's request for the pod, logged as it is sent.
  static kube::ExecRequest healthRequest(const std::string& pod);
  static CommandOutcome outcomeOf(kube::ExecResult result);

  std::shared_ptr<EtcdPods> client_;
};

// The etcd checker over the Kubernetes connection.
std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection);

}  // namespace tarvex::cncf::etcd
