#pragma once

// What diff and apply both start with: the desired Manifest from the
// configuration file and the live one from the cluster's Argo CD
// applications and secrets.

#include <string>

#include "apis/manifest.h"
#include "cmd/manifest/manifest_loader.h"
#include "extensions/registry.h"
#include "util/error.h"

namespace tarvex::factory {
class Factory;
}

namespace tarvex::cmd::manifest {

struct desiredAndLive {
  apis::Manifest desired;
  apis::Manifest live;
};

// The pipeline's errors come back as one error, the cluster's as "cannot create kube
// client: %w", "cannot create argocd client: %w" and "cannot get live
// manifest from cluster: %w".
util::Result<desiredAndLive> loadDesiredAndLive(manifestLoaderOptions& loader, factory::Factory& factory,
                                                const extensions::ObserverGetter& observers,
                                                const std::string& path);

}  // namespace tarvex::cmd::manifest
