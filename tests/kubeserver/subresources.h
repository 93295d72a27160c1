#pragma once

// The subresources that are not the object itself: pod logs, pod exec (a
// WebSocket session) and the scale of a workload. Internal to the kubeserver
// library.

#include <string>

#include "kubeserver/api_handler.h"
#include "kubeserver/request_util.h"

namespace tarvex::kubeserver {

// One request on a resource path, parsed.
struct ResourceCall {
  ServerState& state;
  const HttpRequest& req;
  const Identity& id;
  const Query& q;
  ResourceType type;
  std::string ns;
  std::string name;
  std::string sub;
  std::string verb;

  bool DryRun() const { return Param(q, "dryRun") == "All"; }
};

ApiOutcome PodLogs(const ResourceCall& c);
ApiOutcome ScaleSubresource(const ResourceCall& c);
ApiOutcome PodExec(const ResourceCall& c);

}  // namespace tarvex::kubeserver
