#include "cmd/manifest/live_manifest.h"

#include "argo/client.h"
#include "factory/factory.h"
#include "kube/client.h"

namespace tarvex::cmd::manifest {

util::Result<desiredAndLive> loadDesiredAndLive(manifestLoaderOptions& loader, factory::Factory& factory,
                                                const extensions::ObserverGetter& observers,
                                                const std::string& path) {
  validatedManifest desired = loader.loadAndValidateManifest(path);
  if (!desired.errors.empty()) return util::Aggregate(desired.errors).error();

  auto kube = factory.KubeClient();
  if (!kube.ok()) return util::Wrapf(kube.error(), "cannot create kube client: {}");
  auto argo = factory.ArgoClient();
  if (!argo.ok()) return util::Wrapf(argo.error(), "cannot create argocd client: {}");
  auto live = (*argo)->GetManifest(observers, (*kube)->RESTClient());
  if (!live.ok()) return util::Wrapf(live.error(), "cannot get live manifest from cluster: {}");
  return desiredAndLive{std::move(*desired.manifest), std::move(*live)};
}

}  // namespace tarvex::cmd::manifest
