#pragma once

// Requests on resource paths (/api/v1/..., /apis/G/V/...): authorization,
// admission, then get, list, watch, create, update, patch and delete on the
// store. Internal to the kubeserver library.

#include <string>
#include <vector>

#include "kubeserver/api_handler.h"
#include "kubeserver/request_util.h"

namespace tarvex::kubeserver {

// rest: the path segments after the group version.
ApiOutcome HandleResource(ServerState& state, const HttpRequest& req, const Identity& id, const Query& q,
                          const std::string& group, const std::string& version,
                          std::vector<std::string> rest);

}  // namespace tarvex::kubeserver
