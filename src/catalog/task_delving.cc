#include "catalog/task_delving.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {

util::Status TaskDelvingHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  if (!raw.TaskDelving.has_value()) return util::Ok();
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::TaskDelving>(product, config::kTaskDelving));
  const auto& section = *raw.TaskDelving;
  const std::string merge_message =
      fmt::format("merging external object configurations for {}", config::kTaskDelving);
  record->ExternalObjectStorage =
      CreateObjectStorage(raw, section.ExternalObjectStorage,
                          {"tarvex-fs-taskdelving", merge_message, "taskDelving.externalObject"});
  record->SQLConnectionString =
      raw.GetDotNetSQLConnectionString("FerroSuite_Task_Delving", section.SQLConnectionString);
  LogCreated(fmt::format("created {} product", config::kTaskDelving), "task_delving", *record);
  return util::Ok();
}

util::Result<std::vector<extensions::ValuePath>> TaskDelvingHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.TaskDelving.has_value()) return out;
  const auto& record = *manifest.TaskDelving;
  LogWriting(record);
  out.push_back(AppEnabled("taskdelving"));
  out.push_back(EncodedUserInput({"taskdelving", "sqlConnectionString"}, record.SQLConnectionString));
  LogWrote(record.Name(), out);
  return out;
}

}  // namespace tarvex::catalog
