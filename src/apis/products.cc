#include "apis/products.h"

#include "config/product_names.h"

namespace tarvex::apis {

const std::vector<std::string>& GetAllPlatformSubcharts() {
  static const std::vector<std::string> names = {
      "audit", "identity", "location", "message-bus", "organization-management", "resource-catalog-service",
  };
  return names;
}

namespace {

// The field of one sub-chart, or nullptr for a name that is not one.
template <class Strings,
          class Field = std::conditional_t<std::is_const_v<Strings>, const std::string, std::string>>
Field* SubChartField(Strings& s, std::string_view sub_chart) {
  if (sub_chart == "audit") return &s.Audit;
  if (sub_chart == "identity") return &s.Identity;
  if (sub_chart == "location") return &s.Location;
  if (sub_chart == "message-bus") return &s.MessageBus;
  if (sub_chart == "organization-management") return &s.OrganizationManagement;
  if (sub_chart == "resource-catalog-service") return &s.ResourceCatalogService;
  return nullptr;
}

}  // namespace

std::string PlatformConnectionStrings::GetConnectionForSubChart(std::string_view sub_chart) const {
  const std::string* field = SubChartField(*this, sub_chart);
  return field != nullptr ? *field : std::string();
}

void PlatformConnectionStrings::SetConnectionForSubChart(std::string_view sub_chart, std::string value) {
  if (std::string* field = SubChartField(*this, sub_chart)) *field = std::move(value);
}

bool PlatformConnectionStrings::AllEmpty() const {
  return Audit.empty() && Identity.empty() && Location.empty() && MessageBus.empty() &&
         OrganizationManagement.empty() && ResourceCatalogService.empty();
}

std::vector<std::string> CogCenter::GetDependencies() const {
  // With an external Tandrel the Cog Center runs without the suite's own
  // platform, Tandrel and metering.
  if (ExternalConfiguration.has_value()) return {"object-store", "queue-store"};
  return {"object-store", "queue-store", "platform", "tandrel", "cogmetering"};
}
std::string CogCenter::Name() const { return std::string(config::kCogCenter); }

std::vector<std::string> PellCenter::GetDependencies() const { return {"platform", "tandrel", "webhook"}; }
std::string PellCenter::Name() const { return std::string(config::kPellCenter); }

std::vector<std::string> Quins::GetDependencies() const {
  return {"object-store", "platform", "tandrel", "webhook"};
}
std::string Quins::Name() const { return std::string(config::kQuins); }

std::vector<std::string> FsDrovlings::GetDependencies() const { return {"tandrel", "platform"}; }
std::string FsDrovlings::Name() const { return std::string(config::kFsDrovlings); }

std::vector<std::string> FerroHub::GetDependencies() const { return {"platform"}; }
std::string FerroHub::Name() const { return std::string(config::kFerroHub); }

std::vector<std::string> FerroOps::GetDependencies() const { return {"platform"}; }
std::string FerroOps::Name() const { return std::string(config::kFerroOps); }

std::vector<std::string> TallyService::GetDependencies() const { return {"platform", "object-store"}; }
std::string TallyService::Name() const { return std::string(config::kTallyService); }

std::vector<std::string> ScrivelLore::GetDependencies() const {
  return {"cogcenter", "object-store", "cache", "queue-store"};
}
std::string ScrivelLore::Name() const { return std::string(config::kScrivelLore); }

std::vector<std::string> Glimmora::GetDependencies() const { return {"platform", "tandrel"}; }
std::string Glimmora::Name() const { return std::string(config::kGlimmora); }

std::vector<std::string> Tandrel::GetDependencies() const {
  return {"platform", "object-store", "cache", "webhook", "smb-driver"};
}
std::string Tandrel::Name() const { return std::string(config::kTandrel); }

std::vector<std::string> Platform::GetDependencies() const { return {"object-store", "cache"}; }
std::string Platform::Name() const { return std::string(config::kPlatform); }

std::vector<std::string> ProcessDelving::GetDependencies() const {
  return {"platform", "object-store", "cache"};
}
std::string ProcessDelving::Name() const { return std::string(config::kProcessDelving); }

std::vector<std::string> QuilleryWeb::GetDependencies() const { return {}; }
std::string QuilleryWeb::Name() const { return std::string(config::kQuilleryWeb); }

std::vector<std::string> TaskDelving::GetDependencies() const {
  return {"platform", "cogcenter", "object-store", "cache", "queue-store"};
}
std::string TaskDelving::Name() const { return std::string(config::kTaskDelving); }

std::vector<std::string> TestWarden::GetDependencies() const { return {"tandrel", "platform"}; }
std::string TestWarden::Name() const { return std::string(config::kTestWarden); }

}  // namespace tarvex::apis
