#include "catalog/test_warden.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status TestWardenHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::TestWarden>(product, config::kTestWarden));
  const config::RawTestWarden section = raw.TestWarden.value_or(config::RawTestWarden{});
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_Test_Warden", section.SQLConnectionString);
  const std::string merge_message =
      fmt::format("merging external object configurations for {}", config::kTestWarden);
  record->ExternalObjectStorage =
      CreateObjectStorage(raw, section.ExternalObjectStorage,
                          {"tarvex-fs-testwarden", merge_message, "testWarden.externalObject"});
  LogCreated(fmt::format("created {} product", Quoted(config::kTestWarden)), "test_warden", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> TestWardenHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.TestWarden.has_value()) return out;
  const auto& record = *manifest.TestWarden;
  LogWriting(record);
  out.push_back(AppEnabled("testwarden"));
  out.push_back(EncodedUserInput({"testwarden", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
