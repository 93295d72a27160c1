#include "catalog/scrivel_lore.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"
#include "log/logger.h"

namespace tarvex::catalog {

util::Status ScrivelLoreHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::ScrivelLore>(product, config::kScrivelLore));
  apis::ScrivelLore& r = *record;
  const config::RawScrivelLore section = raw.ScrivelLore.value_or(config::RawScrivelLore{});

  r.ExternalObjectStorage =
      CreateObjectStorage(raw, section.ExternalObjectStorage,
                          {"tarvex-fs-sl", "merging external object configurations for scrivel lore",
                           "scrivellore.externalObject"});

  // Both databases carry the same name; the data manager reaches it over ODBC.
  constexpr std::string_view kDatabase = "FerroSuite_SL_Datamanager";
  r.DotNetSQLConnectionString = raw.GetDotNetSQLConnectionString(kDatabase, section.SQLConnectionString);
  r.OdbcSQLConnectionString =
      raw.GetODBCSQLConnectionString(kDatabase, section.DataManager.SQLConnectionString);
  log::Debug(fmt::format("connection strings for product: {}", config::kScrivelLore));
  if (r.DotNetSQLConnectionString.empty()) {
    return util::Errorf("DotNet SQL connection string cannot be empty for product: {}", config::kScrivelLore);
  }
  if (r.OdbcSQLConnectionString.empty()) {
    return util::Errorf("ODBC SQL connection string cannot be empty for product: {}", config::kScrivelLore);
  }
  r.EnableCjkOcr = section.CjkOcr.Enabled.value_or(false);
  LogCreated(fmt::format("created {} product", config::kScrivelLore), "scrivellore", r);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> ScrivelLoreHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.ScrivelLore.has_value()) return out;
  const auto& record = *manifest.ScrivelLore;
  LogWriting(record);
  out.push_back(AppEnabled("scrivellore"));
  out.push_back(EncodedUserInput({"scrivellore", "datamanager", "sqlConnectionString"},
                                 record.OdbcSQLConnectionString));
  out.push_back(EncodedUserInput({"scrivellore", "sqlConnectionString"}, record.DotNetSQLConnectionString));
  // CJK OCR is only ever switched on here, never written as off.
  if (record.EnableCjkOcr)
    out.push_back(UserInput({"scrivellore", "cjkOcr", "enabled"}, encoding::Node::Bool(true)));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
