#include "apis/manifest.h"

#include <cstdio>
#include <cstdlib>

#include "apis/manifest_slots.h"

namespace tarvex::apis {
namespace {

template <class M, class P>
util::Result<P*> FindProduct(M& m, std::string_view name) {
  bool known = false;
  P* found = nullptr;
  VisitProductSlots(m, [&](std::string_view slot_name, auto& slot) {
    if (slot_name != name) return;
    known = true;
    if (slot.has_value()) found = &*slot;
  });
  if (!known) return util::Errorf("unknown product name {}", name);
  return found;
}

template <class M, class P>
std::vector<P*> PresentProducts(M& m) {
  std::vector<P*> out;
  VisitProductSlots(m, [&](std::string_view, auto& slot) {
    if (slot.has_value()) out.push_back(&*slot);
  });
  return out;
}

}  // namespace

util::Result<Product*> Manifest::GetProduct(std::string_view name) {
  return FindProduct<Manifest, Product>(*this, name);
}

util::Result<const Product*> Manifest::GetProduct(std::string_view name) const {
  return FindProduct<const Manifest, const Product>(*this, name);
}

util::Result<bool> Manifest::IsEnabled(std::string_view name) const {
  TARVEX_ASSIGN_OR_RETURN(auto product, GetProduct(name));
  return product != nullptr;
}

bool Manifest::IsEnabledOrDie(std::string_view name) const {
  auto enabled = IsEnabled(name);
  if (!enabled.ok()) {
    std::fprintf(stderr, "%s\n", enabled.error().Message().c_str());
    std::abort();
  }
  return *enabled;
}

std::vector<std::string> Manifest::GetProductList() const {
  std::vector<std::string> out;
  VisitProductSlots(*this, [&](std::string_view name, const auto& slot) {
    if (slot.has_value()) out.emplace_back(name);
  });
  return out;
}

std::vector<Product*> Manifest::GetProducts() { return PresentProducts<Manifest, Product>(*this); }

std::vector<const Product*> Manifest::GetProducts() const {
  return PresentProducts<const Manifest, const Product>(*this);
}

bool Manifest::HasExternalStorage() const {
  return (CogCenter.has_value() && CogCenter->ExternalObjectStorage.has_value()) ||
         (ScrivelLore.has_value() && ScrivelLore->ExternalObjectStorage.has_value()) ||
         (Tandrel.has_value() && Tandrel->ExternalObjectStorage.has_value());
}

Manifest FromProductList(const std::vector<std::string>& names) {
  Manifest m;
  for (const auto& name : names) {
    VisitProductSlots(m, [&](std::string_view slot_name, auto& slot) {
      if (slot_name == name) slot.emplace();
    });
  }
  return m;
}

Manifest FromRawConfig(const config::RawConfig& raw) { return FromProductList(raw.GetEnabledProducts()); }

bool ProductsEqual(const Product& a, const Product& b) {
  bool equal = false;
  Manifest probe;  // only its slot types are used
  VisitProductSlots(probe, [&](std::string_view, auto& slot) {
    using Record = typename std::remove_reference_t<decltype(slot)>::value_type;
    const auto* ra = dynamic_cast<const Record*>(&a);
    const auto* rb = dynamic_cast<const Record*>(&b);
    if (ra != nullptr && rb != nullptr) equal = (*ra == *rb);
  });
  return equal;
}

}  // namespace tarvex::apis
