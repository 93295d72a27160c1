#pragma once

// The fifteen product names, which are at once the configuration file's
// section keys, the registry keys and the names a Manifest answers to. The
// order of ProductNames() is the product order every listing follows.

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::config {

inline constexpr std::string_view kCogCenter = "cogcenter";
inline constexpr std::string_view kPellCenter = "pell_center";
inline constexpr std::string_view kQuins = "quins";
inline constexpr std::string_view kFsDrovlings = "fsdrovlings";
inline constexpr std::string_view kFerroHub = "ferro_hub";
inline constexpr std::string_view kFerroOps = "ferro_ops";
inline constexpr std::string_view kTallyService = "tallyservice";
inline constexpr std::string_view kScrivelLore = "scrivellore";
inline constexpr std::string_view kGlimmora = "glimmora";
inline constexpr std::string_view kTandrel = "tandrel";
inline constexpr std::string_view kPlatform = "platform";
inline constexpr std::string_view kProcessDelving = "processdelving";
inline constexpr std::string_view kQuilleryWeb = "quilleryweb";
inline constexpr std::string_view kTaskDelving = "task_delving";
inline constexpr std::string_view kTestWarden = "test_warden";

// All product names, in product order.
const std::vector<std::string>& ProductNames();

// True for exactly (case-sensitively) one of the fifteen product names.
bool IsProductName(std::string_view name);

// The Argo CD application (and chart) name of a product: "quins" -> "bq",
// "ferro_hub" -> "ferrohub". A name that is not a product name passes
// through unchanged.
std::string GetApplicationName(std::string_view product);

// The inverse of GetApplicationName: "bq" -> "quins". A name that is not a
// product's application name passes through unchanged.
std::string GetProductName(std::string_view application);

}  // namespace tarvex::config
