#pragma once

// The typed desired (or live) state: one optional record per product,
// present exactly when the product is enabled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apis/product.h"
#include "apis/products.h"
#include "apis/storage.h"
#include "config/raw_config.h"
#include "util/error.h"

namespace tarvex::apis {

struct Manifest {
  std::optional<apis::CogCenter> CogCenter;
  std::optional<apis::PellCenter> PellCenter;
  std::optional<apis::Quins> Quins;
  std::optional<apis::FsDrovlings> FsDrovlings;
  std::optional<apis::FerroHub> FerroHub;
  std::optional<apis::FerroOps> FerroOps;
  std::optional<apis::TallyService> TallyService;
  std::optional<apis::ScrivelLore> ScrivelLore;
  std::optional<apis::Glimmora> Glimmora;
  std::optional<apis::Tandrel> Tandrel;
  std::optional<apis::Platform> Platform;
  std::optional<apis::ProcessDelving> ProcessDelving;
  std::optional<apis::QuilleryWeb> QuilleryWeb;
  std::optional<apis::TaskDelving> TaskDelving;
  std::optional<apis::TestWarden> TestWarden;

  // For one of the fifteen product names (exact match): the record, or
  // nullptr when it is absent. Any other name: "unknown product name %s".
  // The pointer stays valid while the record is neither reset nor replaced.
  util::Result<Product*> GetProduct(std::string_view name);
  util::Result<const Product*> GetProduct(std::string_view name) const;

  // Whether GetProduct found a record, with GetProduct's error.
  util::Result<bool> IsEnabled(std::string_view name) const;
  // For product names only: an unknown name is a programming fault and
  // aborts the process.
  bool IsEnabledOrDie(std::string_view name) const;

  // Names / records of the present products, in product order.
  std::vector<std::string> GetProductList() const;
  std::vector<Product*> GetProducts();
  std::vector<const Product*> GetProducts() const;

  // CogCenter, ScrivelLore or Tandrel is present with an ExternalObjectStorage.
  bool HasExternalStorage() const;

  bool operator==(const Manifest&) const = default;
};

// An empty record for every name that is exactly a product name; others
// are ignored.
Manifest FromProductList(const std::vector<std::string>& names);
// FromProductList of the enabled products.
Manifest FromRawConfig(const config::RawConfig& raw);

}  // namespace tarvex::apis
