#include "catalog/multisite_validator.h"

#include <algorithm>
#include <array>

#include "config/raw_config.h"
#include "log/logger.h"
#include "util/base64.h"

namespace tarvex::catalog {

bool IsMultisiteProduct(std::string_view product) {
  static constexpr std::array<std::string_view, 3> kProducts = {config::kTandrel, config::kPlatform,
                                                                config::kCogCenter};
  return std::find(kProducts.begin(), kProducts.end(), product) != kProducts.end();
}

extensions::ErrorList MultisiteValidator::ValidateRawConfig(const config::RawConfig& raw) const {
  log::Debug("applying multisite - raw config validator");
  extensions::ErrorList errors;
  // Only a secondary site is restricted.
  if (!raw.Multisite.has_value() || !raw.Multisite->Enabled || raw.Multisite->Primary) return errors;
  for (const auto& product : raw.GetEnabledProducts()) {
    if (!IsMultisiteProduct(product)) {
      errors.push_back(util::Errorf("product {} does not support multisite deployments", product));
    }
  }
  const std::string& kubeconfig = raw.Multisite->PrimaryKubeConfig;
  if (kubeconfig.empty()) {
    errors.push_back(util::Error::New("the primary kubeconfig field is required"));
  } else if (auto decoded = util::Base64Decode(kubeconfig); !decoded.ok()) {
    errors.push_back(
        util::Wrapf(decoded.error(), "multisite kubeconfig field has an invalid base64 representation: {}"));
  }
  return errors;
}

}  // namespace tarvex::catalog
