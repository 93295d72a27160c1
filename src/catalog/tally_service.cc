#include "catalog/tally_service.h"

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status TallyServiceHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  if (!raw.TallyService.has_value()) return util::Ok();
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::TallyService>(product, config::kTallyService));
  const auto& section = *raw.TallyService;
  record->ExternalObjectStorage = CreateObjectStorage(
      raw, section.ExternalObjectStorage,
      {"tarvex-fs-tallyservice", "merging external object configurations for tallyService",
       "tallyService.externalObject"});
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_TallyService", section.SQLConnectionString);
  LogCreated("created tallyService product", "tallyService", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> TallyServiceHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.TallyService.has_value()) return out;
  const auto& record = *manifest.TallyService;
  LogWriting(record);
  out.push_back(AppEnabled("tallyservice"));
  out.push_back(EncodedUserInput({"tallyservice", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
