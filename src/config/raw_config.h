#pragma once

// The cluster configuration file after loading and merging. Optional values
// (std::optional) remember whether the file gave them, even when empty or
// zero; plain values read as false, zero or "" when absent. Every record is
// a value type: copying one duplicates everything it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/product_names.h"

namespace tarvex::config {

// Object-storage settings, file-wide or per product.
struct RawExternalObjectStorage {
  std::optional<bool> Enabled;
  std::optional<bool> CreateBucket;
  std::optional<std::string> StorageType;  // "s3" or "azure"
  std::optional<std::string> Fqdn;
  std::optional<int32_t> Port;
  std::optional<std::string> Region;
  std::optional<std::string> AccessKey;
  std::optional<std::string> SecretKey;
  std::optional<bool> UseInstanceProfile;
  std::optional<bool> UseManagedIdentity;
  std::optional<std::string> BucketNamePrefix;
  std::optional<std::string> BucketNameSuffix;
  std::string BucketName;
  std::optional<std::string> AzureFqdnSuffix;
  std::optional<std::string> AccountKey;
  std::optional<std::string> AccountName;
  std::optional<std::string> ClientID;

  // StorageType is exactly "s3" / exactly "azure" (case-sensitive).
  bool IsS3() const;
  bool IsAzure() const;
  // Enabled is present and true.
  bool IsEnabled() const;
  RawExternalObjectStorage DeepCopy() const { return *this; }

  bool operator==(const RawExternalObjectStorage&) const = default;
};

// Absent stays absent.
std::optional<RawExternalObjectStorage> DeepCopy(const std::optional<RawExternalObjectStorage>& storage);

struct RawCogCenter {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  std::string TandrelURL;
  std::string IdentityServerURL;
  std::string TandrelCertFilePath;
  std::string IdentityCertFilePath;
  std::string MeteringAPIKey;
  std::vector<std::string> PellCenterURLs;
  bool operator==(const RawCogCenter&) const = default;
};

struct RawPellCenter {
  std::optional<bool> Enabled;
  bool operator==(const RawPellCenter&) const = default;
};

struct RawQuins {
  std::optional<bool> Enabled;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawQuins&) const = default;
};

struct RawFsDrovlings {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  bool operator==(const RawFsDrovlings&) const = default;
};

struct RawFerroHub {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  bool operator==(const RawFerroHub&) const = default;
};

struct RawFerroOps {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  bool operator==(const RawFerroOps&) const = default;
};

struct RawTallyService {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawTallyService&) const = default;
};

struct RawDataManager {
  std::string SQLConnectionString;
  bool operator==(const RawDataManager&) const = default;
};

struct RawCjkOcr {
  std::optional<bool> Enabled;
  bool operator==(const RawCjkOcr&) const = default;
};

struct RawScrivelLore {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  RawDataManager DataManager;
  RawCjkOcr CjkOcr;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawScrivelLore&) const = default;
};

struct RawGlimmora {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  bool operator==(const RawGlimmora&) const = default;
};

struct RawTestFerro {
  bool Enabled = false;
  bool operator==(const RawTestFerro&) const = default;
};

struct RawUpdateServer {
  bool Enabled = false;
  bool operator==(const RawUpdateServer&) const = default;
};

struct RawTandrel {
  std::optional<bool> Enabled;
  config::RawTestFerro RawTestFerro;
  config::RawUpdateServer RawUpdateServer;
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawTandrel&) const = default;
};

// One platform sub-chart's own connection string.
struct RawPlatformSubChart {
  std::string SQLConnectionString;
  bool operator==(const RawPlatformSubChart&) const = default;
};

struct RawPlatform {
  std::optional<bool> Enabled;
  // The default for every sub-chart.
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  RawPlatformSubChart Audit;
  RawPlatformSubChart Identity;
  RawPlatformSubChart OrganizationManagement;
  RawPlatformSubChart Location;
  RawPlatformSubChart ResourceCatalogService;
  RawPlatformSubChart MessageBus;

  // The explicit connection string of the sub-chart named exactly "audit",
  // "identity", "location", "message-bus", "organization-management" or
  // "resource-catalog-service"; "" for any other name.
  std::string GetSQLConnectionStringForSubChart(std::string_view sub_chart) const;

  bool operator==(const RawPlatform&) const = default;
};

struct RawProcessDelving {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawProcessDelving&) const = default;
};

struct RawQuilleryWeb {
  std::optional<bool> Enabled;
  bool operator==(const RawQuilleryWeb&) const = default;
};

struct RawTaskDelving {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawTaskDelving&) const = default;
};

struct RawTestWarden {
  std::optional<bool> Enabled;
  std::string SQLConnectionString;
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  bool operator==(const RawTestWarden&) const = default;
};

struct Docker {
  std::string Username;
  std::string Password;
  std::string PullSecretValue;
  bool operator==(const Docker&) const = default;
};

struct Helm {
  std::string Username;
  std::string Password;
  bool operator==(const Helm&) const = default;
};

struct Registries {
  std::optional<config::Docker> Docker;
  std::optional<config::Helm> Helm;
  bool operator==(const Registries&) const = default;
};

struct DockerRegistry {
  std::string Username;
  std::string Password;
  bool operator==(const DockerRegistry&) const = default;
};

struct Infra {
  std::optional<config::DockerRegistry> DockerRegistry;
  bool operator==(const Infra&) const = default;
};

struct Plinthor {
  std::string ArgoCdAdminPasswd;
  bool operator==(const Plinthor&) const = default;
};

struct Multisite {
  bool Enabled = false;
  bool Primary = false;
  // A kubeconfig in standard Base64.
  std::string PrimaryKubeConfig;
  bool operator==(const Multisite&) const = default;
};

struct RawConfig {
  std::optional<RawCogCenter> CogCenter;
  std::optional<RawPellCenter> PellCenter;
  std::optional<RawQuins> Quins;
  std::optional<RawFsDrovlings> FsDrovlings;
  std::optional<RawFerroHub> FerroHub;
  std::optional<RawFerroOps> FerroOps;
  std::optional<RawTallyService> TallyService;
  std::optional<RawScrivelLore> ScrivelLore;
  std::optional<RawGlimmora> Glimmora;
  std::optional<RawTandrel> Tandrel;
  std::optional<RawPlatform> Platform;
  std::optional<RawProcessDelving> ProcessDelving;
  std::optional<RawQuilleryWeb> QuilleryWeb;
  std::optional<RawTaskDelving> TaskDelving;
  std::optional<RawTestWarden> TestWarden;
  // The file-wide object-storage settings.
  std::optional<RawExternalObjectStorage> ExternalObjectStorage;
  std::string AdminUsername;
  std::string AdminPassword;
  std::string RkeToken;
  std::optional<config::Registries> Registries;
  std::string SQLConnStrTemplate;      // .NET
  std::string SQLConnStrTemplateJdbc;  // JDBC
  std::string SQLConnStrTemplateOdbc;  // ODBC
  std::optional<config::Infra> Infra;
  std::optional<config::Plinthor> Plinthor;
  std::optional<config::Multisite> Multisite;

  // Names of the products whose section is present with "enabled": true, in
  // product order.
  std::vector<std::string> GetEnabledProducts() const;

  // The explicit string when it is not empty; otherwise the template with its
  // first "DB_NAME_PLACEHOLDER" replaced by db_name ("" for an empty template).
  std::string GetDotNetSQLConnectionString(std::string_view db_name, std::string_view explicit_value) const;
  std::string GetODBCSQLConnectionString(std::string_view db_name, std::string_view explicit_value) const;
  std::string GetJDBCSQLConnectionString(std::string_view db_name, std::string_view explicit_value) const;

  RawConfig DeepCopy() const { return *this; }
  void DeepCopyInto(RawConfig& out) const { out = *this; }

  bool operator==(const RawConfig&) const = default;
};

// The text in each connection-string template that stands for the database name.
inline constexpr std::string_view kDBNamePlaceholder = "DB_NAME_PLACEHOLDER";

}  // namespace tarvex::config
