#include "catalog/fs_drovlings.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status FsDrovlingsHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::FsDrovlings>(product, config::kFsDrovlings));
  const config::RawFsDrovlings section = raw.FsDrovlings.value_or(config::RawFsDrovlings{});
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_Tandrel", section.SQLConnectionString);
  LogCreated(fmt::format("created {} product", Quoted(config::kFsDrovlings)), "fsdrovlings", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> FsDrovlingsHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.FsDrovlings.has_value()) return out;
  const auto& record = *manifest.FsDrovlings;
  LogWriting(record);
  out.push_back(AppEnabled("fsdrovlings"));
  out.push_back(EncodedUserInput({"fsdrovlings", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
