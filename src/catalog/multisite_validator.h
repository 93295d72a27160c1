#pragma once

#include <string_view>

#include "extensions/handlers.h"

namespace tarvex::catalog {

// Registered as "multisite": on a secondary site only the multi-site
// products may be enabled, and the primary's kubeconfig must be given in
// standard Base64.
class MultisiteValidator : public extensions::RawValidator {
 public:
  extensions::ErrorList ValidateRawConfig(const config::RawConfig& raw) const override;
};

// "tandrel", "platform" and "cogcenter".
bool IsMultisiteProduct(std::string_view product);

}  // namespace tarvex::catalog
