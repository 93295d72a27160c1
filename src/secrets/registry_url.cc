#include "secrets/registry_url.h"

#include <boost/json/array.hpp>
#include <optional>

#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::secrets {
namespace {
constexpr const char* kIstiodDeployment = "istiod";
constexpr const char* kIstioNamespace = "istio-system";
constexpr std::string_view kPilotImage = "rancher/mirrored-istio-pilot";
}  // namespace

std::optional<std::string> RegistryFromImage(const std::string& image) {
  size_t at = image.find(kPilotImage);
  if (at == std::string::npos) return std::nullopt;
  std::string_view before = std::string_view(image).substr(0, at);
  while (!before.empty() && before.front() == '/') before.remove_prefix(1);
  while (!before.empty() && before.back() == '/') before.remove_suffix(1);
  return std::string(before);
}

util::Result<std::string> GetRegistryURL(const kube::TypedClient& client) {
  auto deployment = client.Deployments(kIstioNamespace).Get(kIstiodDeployment);
  if (!deployment.ok()) {
    log::Debug("error retrieving istiod deployment from istio-system namespace",
               {{"error", deployment.error()}});
    return util::Wrapf(deployment.error(), "cannot get deployment {} from namespace {}: {}",
                       kIstiodDeployment, kIstioNamespace);
  }
  const auto* containers = kube::Field(*deployment, {"spec", "template", "spec", "containers"});
  if (containers == nullptr || !containers->is_array() || containers->get_array().empty()) {
    log::Debug("error retrieving containers from istiod deployment");
    return util::Errorf("returned empty container list for deployment {}", kIstiodDeployment);
  }
  for (const auto& c : containers->get_array()) {
    if (!c.is_object()) continue;
    if (auto registry = RegistryFromImage(kube::StringField(c.get_object(), {"image"}))) return *registry;
  }
  return std::string();
}

}  // namespace tarvex::secrets
