#include "catalog/platform.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {
namespace {

// The chart's input key of each platform sub-service.
std::string_view InputKey(std::string_view sub_chart) {
  static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
      {"audit", "audit"},
      {"identity", "identity"},
      {"location", "location"},
      {"message-bus", "messagebus"},
      {"organization-management", "oms"},
      {"resource-catalog-service", "resourcecatalog"},
  };
  for (const auto& [name, key] : kKeys) {
    if (name == sub_chart) return key;
  }
  return sub_chart;
}

std::vector<extensions::ValuePath> writeSQLConnectionStrings(const apis::PlatformConnectionStrings& strings) {
  std::vector<extensions::ValuePath> out;
  for (const auto& sub_chart : apis::GetAllPlatformSubcharts()) {
    out.push_back(EncodedUserInput({InputKey(sub_chart), "sqlConnectionString"},
                                   strings.GetConnectionForSubChart(sub_chart)));
  }
  return out;
}

}  // namespace

util::Status PlatformHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  if (!raw.Platform.has_value()) return util::Ok();
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::Platform>(product, config::kPlatform));
  apis::Platform& r = *record;
  const auto& section = *raw.Platform;
  r.ExternalObjectStorage =
      CreateObjectStorage(raw, section.ExternalObjectStorage,
                          {"tarvex-fs-platform", "merging external object configurations for platform",
                           "platform.externalObject"});
  const std::string platform_wide =
      raw.GetDotNetSQLConnectionString("FerroSuite_Platform", section.SQLConnectionString);
  for (const auto& sub_chart : apis::GetAllPlatformSubcharts()) {
    std::string own = section.GetSQLConnectionStringForSubChart(sub_chart);
    r.PlatformConnectionStrings.SetConnectionForSubChart(sub_chart, own.empty() ? platform_wide : own);
  }
  LogCreated("created platform product", "platform", r);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> PlatformHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.Platform.has_value()) return out;
  const auto& record = *manifest.Platform;
  LogWriting(record);
  out.push_back(AppEnabled("platform"));
  for (auto& path : writeSQLConnectionStrings(record.PlatformConnectionStrings))
    out.push_back(std::move(path));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
