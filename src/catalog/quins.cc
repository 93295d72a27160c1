#include "catalog/quins.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status QuinsHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  if (!raw.Quins.has_value()) return util::Ok();
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::Quins>(product, config::kQuins));
  record->ExternalObjectStorage = CreateObjectStorage(
      raw, raw.Quins->ExternalObjectStorage,
      {"tarvex-fs-quins", "merging external object configurations for quins", "bq.externalObject"});
  LogCreated(fmt::format("created {} product", config::kQuins), "quins", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> QuinsHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.Quins.has_value()) return out;
  const auto& record = *manifest.Quins;
  LogWriting(record);
  out.push_back(AppEnabled("bq"));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
