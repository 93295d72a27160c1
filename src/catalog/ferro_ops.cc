#include "catalog/ferro_ops.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status FerroOpsHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::FerroOps>(product, config::kFerroOps));
  const config::RawFerroOps section = raw.FerroOps.value_or(config::RawFerroOps{});
  // Ferro Ops keeps its tables in the platform's database.
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_Platform", section.SQLConnectionString);
  LogCreated(fmt::format("created {} product", Quoted(config::kFerroOps)), "ferro_ops", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> FerroOpsHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.FerroOps.has_value()) return out;
  const auto& record = *manifest.FerroOps;
  LogWriting(record);
  out.push_back(AppEnabled("ferroops"));
  out.push_back(EncodedUserInput({"ferroops", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
