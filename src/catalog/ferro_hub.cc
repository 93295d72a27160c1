#include "catalog/ferro_hub.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status FerroHubHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::FerroHub>(product, config::kFerroHub));
  const config::RawFerroHub section = raw.FerroHub.value_or(config::RawFerroHub{});
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_Ferro_Hub", section.SQLConnectionString);
  LogCreated(fmt::format("created {} product", Quoted(config::kFerroHub)), "ferro_hub", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> FerroHubHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.FerroHub.has_value()) return out;
  const auto& record = *manifest.FerroHub;
  LogWriting(record);
  out.push_back(AppEnabled("ferrohub"));
  out.push_back(AppEnabled("ferrostore"));
  out.push_back(EncodedUserInput({"ferrohub", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
