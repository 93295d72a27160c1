#include "config/product_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex::config {
namespace {

// Product name and application name, in product order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kProducts = {{
    {kCogCenter, "cogcenter"},
    {kPellCenter, "pellcenter"},
    {kQuins, "bq"},
    {kFsDrovlings, "fsdrovlings"},
    {kFerroHub, "ferrohub"},
    {kFerroOps, "ferroops"},
    {kTallyService, "tallyservice"},
    {kScrivelLore, "scrivellore"},
    {kGlimmora, "glimmora"},
    {kTandrel, "tandrel"},
    {kPlatform, "platform"},
    {kProcessDelving, "processdelving"},
    {kQuilleryWeb, "quilleryweb"},
    {kTaskDelving, "taskdelving"},
    {kTestWarden, "testwarden"},
}};

}  // namespace

const std::vector<std::string>& ProductNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [product, app] : kProducts) out.emplace_back(product);
    return out;
  }();
  return names;
}

bool IsProductName(std::string_view name) {
  return std::any_of(kProducts.begin(), kProducts.end(), [&](const auto& p) { return p.first == name; });
}

std::string GetApplicationName(std::string_view product) {
  for (const auto& [p, app] : kProducts) {
    if (p == product) return std::string(app);
  }
  return std::string(product);
}

std::string GetProductName(std::string_view application) {
  for (const auto& [p, app] : kProducts) {
    if (app == application) return std::string(p);
  }
  return std::string(application);
}

}  // namespace tarvex::config
