#pragma once

// The watch loop behind ResourceClient::Watch.

#include <memory>

#include "kube/resource_client.h"
#include "kube/watch.h"

namespace tarvex::kube {

util::Result<std::unique_ptr<Watcher>> StartWatch(const ResourceClient& resource,
                                                  std::shared_ptr<RestTransport> transport,
                                                  const ListOptions& options);

}  // namespace tarvex::kube
