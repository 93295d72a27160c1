#include "backup/client.h"

#include "log/logger.h"

namespace tarvex::backup {

Option WithNamespace(std::string ns) {
  return [ns = std::move(ns)](Client& c) { c.SetNamespace(ns); };
}

Option WithClock(util::Clock& clock) {
  return [&clock](Client& c) { c.SetClock(clock); };
}

kube::ResourceClient Client::resource(const char* plural) const {
  return veleroClient_->DynamicClient().Resource({"velero.io", "v1", plural}, namespace_);
}

util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config,
                                                   const std::vector<Option>& options) {
  auto connection = kube::Client::NewForConfig(config);
  if (!connection.ok()) return util::Wrapf(connection.error(), "cannot get velero client: {}");
  auto client = std::make_shared<Client>(std::move(*connection));
  for (const auto& option : options) option(*client);
  log::Debug("created velero client");
  return client;
}

}  // namespace tarvex::backup
