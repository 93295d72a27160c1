#include "catalog/tandrel.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status TandrelHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  if (!raw.Tandrel.has_value()) return util::Ok();
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::Tandrel>(product, config::kTandrel));
  apis::Tandrel& r = *record;
  const auto& section = *raw.Tandrel;
  r.ExternalObjectStorage = CreateObjectStorage(
      raw, section.ExternalObjectStorage,
      {"tarvex-fs-tandrel", "merging external object configurations for tandrel", "tandrel.externalObject"});
  r.SQLConnectionString = raw.GetDotNetSQLConnectionString("FerroSuite_Tandrel", section.SQLConnectionString);
  r.EnableTestFerro = section.RawTestFerro.Enabled;
  r.EnableUpdateServer = section.RawUpdateServer.Enabled;
  LogCreated(fmt::format("created {} product", config::kTandrel), "tandrel", r);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> TandrelHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.Tandrel.has_value()) return out;
  const auto& record = *manifest.Tandrel;
  LogWriting(record);
  out.push_back(AppEnabled("tandrel"));
  out.push_back(EncodedUserInput({"tandrel", "sqlConnectionString"}, record.SQLConnectionString));
  // Both switches are always written, so that switching one off reaches the chart.
  out.push_back(UserInput({"tandrel", "testferro", "enabled"}, encoding::Node::Bool(record.EnableTestFerro)));
  out.push_back(
      UserInput({"tandrel", "updateserver", "enabled"}, encoding::Node::Bool(record.EnableUpdateServer)));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
