#pragma once

// The observers of the catalogue's products: each rebuilds its product's
// Manifest record from the live Argo CD application's Helm values and the
// product's secrets, in the shape its creator makes from a configuration
// file, so that the two can be compared.

#include <memory>
#include <string_view>

#include "extensions/handlers.h"

namespace tarvex::catalog {

// The observer of product, or nullptr for the products without one
// ("pell_center", "processdelving", "quilleryweb") and other names. Fits
// RegisterHandlers' observer source.
std::shared_ptr<const extensions::Observer> ObserverFor(std::string_view product);

}  // namespace tarvex::catalog
