#pragma once

#include <string>
#include <vector>

namespace tarvex::apis {

// What every product record of a Manifest gives: its product name and the
// names (applications or provider roles) it needs, in a fixed order.
class Product {
 public:
  virtual ~Product() = default;
  virtual std::vector<std::string> GetDependencies() const = 0;
  virtual std::string Name() const = 0;

  bool operator==(const Product&) const = default;

 protected:
  Product() = default;
  Product(const Product&) = default;
  Product& operator=(const Product&) = default;
};

// Deep equality of two records: both of the same product and equal field by
// field (an absent optional value differs from a present one).
bool ProductsEqual(const Product& a, const Product& b);

}  // namespace tarvex::apis
