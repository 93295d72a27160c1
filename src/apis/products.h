#pragma once

// One record per product: the settings its chart needs. Connection strings
// are held as the creators made them (plain texts).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apis/product.h"
#include "apis/storage.h"

namespace tarvex::apis {

// The Cog Center's settings for an external ("standalone") Tandrel.
struct ExternalConfiguration {
  std::string TandrelURL;
  std::string IdentityServerURL;
  std::string MeteringAPIKey;
  std::vector<std::string> PellCenterURLs;
  bool operator==(const ExternalConfiguration&) const = default;
};

// The platform sub-services, in the order every platform listing follows:
// "audit", "identity", "location", "message-bus", "organization-management",
// "resource-catalog-service".
const std::vector<std::string>& GetAllPlatformSubcharts();

struct PlatformConnectionStrings {
  std::string Audit;
  std::string Identity;
  std::string Location;
  std::string MessageBus;
  std::string OrganizationManagement;
  std::string ResourceCatalogService;

  // By exact sub-chart name; any other name reads "" and writes nothing.
  std::string GetConnectionForSubChart(std::string_view sub_chart) const;
  void SetConnectionForSubChart(std::string_view sub_chart, std::string value);

  bool AllEmpty() const;
  bool operator==(const PlatformConnectionStrings&) const = default;
};

struct CogCenter : Product {
  std::string SQLConnectionString;
  std::optional<apis::ExternalConfiguration> ExternalConfiguration;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const CogCenter&) const = default;
};

struct PellCenter : Product {
  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const PellCenter&) const = default;
};

struct Quins : Product {
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const Quins&) const = default;
};

struct FsDrovlings : Product {
  std::string SQLConnectionString;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const FsDrovlings&) const = default;
};

struct FerroHub : Product {
  std::string SQLConnectionString;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const FerroHub&) const = default;
};

struct FerroOps : Product {
  std::string SQLConnectionString;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const FerroOps&) const = default;
};

struct TallyService : Product {
  std::string SQLConnectionString;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const TallyService&) const = default;
};

struct ScrivelLore : Product {
  bool EnableCjkOcr = false;
  std::string DotNetSQLConnectionString;
  std::string OdbcSQLConnectionString;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const ScrivelLore&) const = default;
};

struct Glimmora : Product {
  std::string SQLConnectionString;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const Glimmora&) const = default;
};

struct Tandrel : Product {
  bool EnableTestFerro = false;
  bool EnableUpdateServer = false;
  std::string SQLConnectionString;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const Tandrel&) const = default;
};

struct Platform : Product {
  apis::PlatformConnectionStrings PlatformConnectionStrings;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const Platform&) const = default;
};

struct ProcessDelving : Product {
  std::string SQLConnectionString;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const ProcessDelving&) const = default;
};

struct QuilleryWeb : Product {
  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const QuilleryWeb&) const = default;
};

struct TaskDelving : Product {
  std::string SQLConnectionString;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const TaskDelving&) const = default;
};

struct TestWarden : Product {
  std::string SQLConnectionString;
  std::optional<apis::ExternalObjectStorage> ExternalObjectStorage;

  std::vector<std::string> GetDependencies() const override;
  std::string Name() const override;
  bool operator==(const TestWarden&) const = default;
};

}  // namespace tarvex::apis
