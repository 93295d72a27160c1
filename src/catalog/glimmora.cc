#include "catalog/glimmora.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status GlimmoraHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  if (!raw.Glimmora.has_value()) return util::Ok();
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::Glimmora>(product, config::kGlimmora));
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_Glimmora", raw.Glimmora->SQLConnectionString);
  LogCreated(fmt::format("created {} product", config::kGlimmora), "glimmora", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> GlimmoraHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.Glimmora.has_value()) return out;
  const auto& record = *manifest.Glimmora;
  LogWriting(record);
  out.push_back(AppEnabled("glimmora"));
  out.push_back(EncodedUserInput({"glimmora", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
