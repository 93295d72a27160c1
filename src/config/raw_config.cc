#include "config/raw_config.h"

namespace tarvex::config {
namespace {

template <class Section>
bool SectionEnabled(const std::optional<Section>& section) {
  return section.has_value() && section->Enabled.value_or(false);
}

std::string FromTemplate(std::string_view tmpl, std::string_view db_name, std::string_view explicit_value) {
  if (!explicit_value.empty()) return std::string(explicit_value);
  std::string out(tmpl);
  // Only the first placeholder is replaced; a template may carry the word
  // elsewhere on purpose.
  if (auto pos = out.find(kDBNamePlaceholder); pos != std::string::npos) {
    out.replace(pos, kDBNamePlaceholder.size(), db_name);
  }
  return out;
}

}  // namespace

bool RawExternalObjectStorage::IsS3() const { return StorageType.has_value() && *StorageType == "s3"; }

bool RawExternalObjectStorage::IsAzure() const { return StorageType.has_value() && *StorageType == "azure"; }

bool RawExternalObjectStorage::IsEnabled() const { return Enabled.value_or(false); }

std::optional<RawExternalObjectStorage> DeepCopy(const std::optional<RawExternalObjectStorage>& storage) {
  return storage;
}

std::string RawPlatform::GetSQLConnectionStringForSubChart(std::string_view sub_chart) const {
  if (sub_chart == "audit") return Audit.SQLConnectionString;
  if (sub_chart == "identity") return Identity.SQLConnectionString;
  if (sub_chart == "location") return Location.SQLConnectionString;
  if (sub_chart == "message-bus") return MessageBus.SQLConnectionString;
  if (sub_chart == "organization-management") return OrganizationManagement.SQLConnectionString;
  if (sub_chart == "resource-catalog-service") return ResourceCatalogService.SQLConnectionString;
  return "";
}

std::vector<std::string> RawConfig::GetEnabledProducts() const {
  std::vector<std::string> out;
  auto add = [&out](bool enabled, std::string_view name) {
    if (enabled) out.emplace_back(name);
  };
  add(SectionEnabled(CogCenter), kCogCenter);
  add(SectionEnabled(PellCenter), kPellCenter);
  add(SectionEnabled(Quins), kQuins);
  add(SectionEnabled(FsDrovlings), kFsDrovlings);
  add(SectionEnabled(FerroHub), kFerroHub);
  add(SectionEnabled(FerroOps), kFerroOps);
  add(SectionEnabled(TallyService), kTallyService);
  add(SectionEnabled(ScrivelLore), kScrivelLore);
  add(SectionEnabled(Glimmora), kGlimmora);
  add(SectionEnabled(Tandrel), kTandrel);
  add(SectionEnabled(Platform), kPlatform);
  add(SectionEnabled(ProcessDelving), kProcessDelving);
  add(SectionEnabled(QuilleryWeb), kQuilleryWeb);
  add(SectionEnabled(TaskDelving), kTaskDelving);
  add(SectionEnabled(TestWarden), kTestWarden);
  return out;
}

std::string RawConfig::GetDotNetSQLConnectionString(std::string_view db_name,
                                                    std::string_view explicit_value) const {
  return FromTemplate(SQLConnStrTemplate, db_name, explicit_value);
}

std::string RawConfig::GetODBCSQLConnectionString(std::string_view db_name,
                                                  std::string_view explicit_value) const {
  return FromTemplate(SQLConnStrTemplateOdbc, db_name, explicit_value);
}

std::string RawConfig::GetJDBCSQLConnectionString(std::string_view db_name,
                                                  std::string_view explicit_value) const {
  return FromTemplate(SQLConnStrTemplateJdbc, db_name, explicit_value);
}

}  // namespace tarvex::config
