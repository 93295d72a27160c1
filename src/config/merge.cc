#include "config/merge.h"

#include <string>
#include <vector>

namespace tarvex::config {
namespace {

void Merge(std::string& e, const std::string& l) {
  if (!l.empty()) e = l;
}

void Merge(bool& e, bool l) { e = l; }

void Merge(std::vector<std::string>& e, const std::vector<std::string>& l) {
  if (!l.empty()) e = l;
}

void Merge(std::optional<bool>& e, const std::optional<bool>& l) {
  if (l.has_value()) e = l;
}

void Merge(std::optional<std::string>& e, const std::optional<std::string>& l) {
  if (!l.has_value()) return;
  if (!e.has_value() || !l->empty()) e = l;
}

void Merge(std::optional<int32_t>& e, const std::optional<int32_t>& l) {
  if (!l.has_value()) return;
  if (!e.has_value() || *l != 0) e = l;
}

// Declared for every record before the optional-section template uses them.
void Merge(RawExternalObjectStorage& e, const RawExternalObjectStorage& l);
void Merge(RawCogCenter& e, const RawCogCenter& l);
void Merge(RawPellCenter& e, const RawPellCenter& l);
void Merge(RawQuins& e, const RawQuins& l);
void Merge(RawFsDrovlings& e, const RawFsDrovlings& l);
void Merge(RawFerroHub& e, const RawFerroHub& l);
void Merge(RawFerroOps& e, const RawFerroOps& l);
void Merge(RawTallyService& e, const RawTallyService& l);
void Merge(RawScrivelLore& e, const RawScrivelLore& l);
void Merge(RawGlimmora& e, const RawGlimmora& l);
void Merge(RawTandrel& e, const RawTandrel& l);
void Merge(RawPlatform& e, const RawPlatform& l);
void Merge(RawProcessDelving& e, const RawProcessDelving& l);
void Merge(RawQuilleryWeb& e, const RawQuilleryWeb& l);
void Merge(RawTaskDelving& e, const RawTaskDelving& l);
void Merge(RawTestWarden& e, const RawTestWarden& l);
void Merge(Docker& e, const Docker& l);
void Merge(Helm& e, const Helm& l);
void Merge(Registries& e, const Registries& l);
void Merge(DockerRegistry& e, const DockerRegistry& l);
void Merge(Infra& e, const Infra& l);
void Merge(Plinthor& e, const Plinthor& l);
void Merge(Multisite& e, const Multisite& l);

template <class Section>
void Merge(std::optional<Section>& e, const std::optional<Section>& l) {
  if (!l.has_value()) return;
  if (!e.has_value()) {
    e = l;
    return;
  }
  Merge(*e, *l);
}

void Merge(RawExternalObjectStorage& e, const RawExternalObjectStorage& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.CreateBucket, l.CreateBucket);
  Merge(e.StorageType, l.StorageType);
  Merge(e.Fqdn, l.Fqdn);
  Merge(e.Port, l.Port);
  Merge(e.Region, l.Region);
  Merge(e.AccessKey, l.AccessKey);
  Merge(e.SecretKey, l.SecretKey);
  Merge(e.UseInstanceProfile, l.UseInstanceProfile);
  Merge(e.UseManagedIdentity, l.UseManagedIdentity);
  Merge(e.BucketNamePrefix, l.BucketNamePrefix);
  Merge(e.BucketNameSuffix, l.BucketNameSuffix);
  Merge(e.BucketName, l.BucketName);
  Merge(e.AzureFqdnSuffix, l.AzureFqdnSuffix);
  Merge(e.AccountKey, l.AccountKey);
  Merge(e.AccountName, l.AccountName);
  Merge(e.ClientID, l.ClientID);
}

void Merge(RawCogCenter& e, const RawCogCenter& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
  Merge(e.TandrelURL, l.TandrelURL);
  Merge(e.IdentityServerURL, l.IdentityServerURL);
  Merge(e.TandrelCertFilePath, l.TandrelCertFilePath);
  Merge(e.IdentityCertFilePath, l.IdentityCertFilePath);
  Merge(e.MeteringAPIKey, l.MeteringAPIKey);
  Merge(e.PellCenterURLs, l.PellCenterURLs);
}

void Merge(RawPellCenter& e, const RawPellCenter& l) { Merge(e.Enabled, l.Enabled); }

void Merge(RawQuins& e, const RawQuins& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(RawFsDrovlings& e, const RawFsDrovlings& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
}

void Merge(RawFerroHub& e, const RawFerroHub& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
}

void Merge(RawFerroOps& e, const RawFerroOps& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
}

void Merge(RawTallyService& e, const RawTallyService& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(RawScrivelLore& e, const RawScrivelLore& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.DataManager.SQLConnectionString, l.DataManager.SQLConnectionString);
  Merge(e.CjkOcr.Enabled, l.CjkOcr.Enabled);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(RawGlimmora& e, const RawGlimmora& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
}

void Merge(RawTandrel& e, const RawTandrel& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.RawTestFerro.Enabled, l.RawTestFerro.Enabled);
  Merge(e.RawUpdateServer.Enabled, l.RawUpdateServer.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(RawPlatform& e, const RawPlatform& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
  Merge(e.Audit.SQLConnectionString, l.Audit.SQLConnectionString);
  Merge(e.Identity.SQLConnectionString, l.Identity.SQLConnectionString);
  Merge(e.OrganizationManagement.SQLConnectionString, l.OrganizationManagement.SQLConnectionString);
  Merge(e.Location.SQLConnectionString, l.Location.SQLConnectionString);
  Merge(e.ResourceCatalogService.SQLConnectionString, l.ResourceCatalogService.SQLConnectionString);
  Merge(e.MessageBus.SQLConnectionString, l.MessageBus.SQLConnectionString);
}

void Merge(RawProcessDelving& e, const RawProcessDelving& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(RawQuilleryWeb& e, const RawQuilleryWeb& l) { Merge(e.Enabled, l.Enabled); }

void Merge(RawTaskDelving& e, const RawTaskDelving& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(RawTestWarden& e, const RawTestWarden& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.SQLConnectionString, l.SQLConnectionString);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
}

void Merge(Docker& e, const Docker& l) {
  Merge(e.Username, l.Username);
  Merge(e.Password, l.Password);
  Merge(e.PullSecretValue, l.PullSecretValue);
}

void Merge(Helm& e, const Helm& l) {
  Merge(e.Username, l.Username);
  Merge(e.Password, l.Password);
}

void Merge(Registries& e, const Registries& l) {
  Merge(e.Docker, l.Docker);
  Merge(e.Helm, l.Helm);
}

void Merge(DockerRegistry& e, const DockerRegistry& l) {
  Merge(e.Username, l.Username);
  Merge(e.Password, l.Password);
}

void Merge(Infra& e, const Infra& l) { Merge(e.DockerRegistry, l.DockerRegistry); }

void Merge(Plinthor& e, const Plinthor& l) { Merge(e.ArgoCdAdminPasswd, l.ArgoCdAdminPasswd); }

void Merge(Multisite& e, const Multisite& l) {
  Merge(e.Enabled, l.Enabled);
  Merge(e.Primary, l.Primary);
  Merge(e.PrimaryKubeConfig, l.PrimaryKubeConfig);
}

}  // namespace

void MergeRawConfig(RawConfig& e, const RawConfig& l) {
  Merge(e.CogCenter, l.CogCenter);
  Merge(e.PellCenter, l.PellCenter);
  Merge(e.Quins, l.Quins);
  Merge(e.FsDrovlings, l.FsDrovlings);
  Merge(e.FerroHub, l.FerroHub);
  Merge(e.FerroOps, l.FerroOps);
  Merge(e.TallyService, l.TallyService);
  Merge(e.ScrivelLore, l.ScrivelLore);
  Merge(e.Glimmora, l.Glimmora);
  Merge(e.Tandrel, l.Tandrel);
  Merge(e.Platform, l.Platform);
  Merge(e.ProcessDelving, l.ProcessDelving);
  Merge(e.QuilleryWeb, l.QuilleryWeb);
  Merge(e.TaskDelving, l.TaskDelving);
  Merge(e.TestWarden, l.TestWarden);
  Merge(e.ExternalObjectStorage, l.ExternalObjectStorage);
  Merge(e.AdminUsername, l.AdminUsername);
  Merge(e.AdminPassword, l.AdminPassword);
  Merge(e.RkeToken, l.RkeToken);
  Merge(e.Registries, l.Registries);
  Merge(e.SQLConnStrTemplate, l.SQLConnStrTemplate);
  Merge(e.SQLConnStrTemplateJdbc, l.SQLConnStrTemplateJdbc);
  Merge(e.SQLConnStrTemplateOdbc, l.SQLConnStrTemplateOdbc);
  Merge(e.Infra, l.Infra);
  Merge(e.Plinthor, l.Plinthor);
  Merge(e.Multisite, l.Multisite);
}

void MergeRawObjectStorage(RawExternalObjectStorage& earlier, const RawExternalObjectStorage& later) {
  Merge(earlier, later);
}

std::optional<RawExternalObjectStorage> MergeRawObjectStorageConfig(
    const std::optional<RawExternalObjectStorage>& global,
    const std::optional<RawExternalObjectStorage>& product) {
  if (!global.has_value()) return DeepCopy(product);
  RawExternalObjectStorage merged = global->DeepCopy();
  if (product.has_value()) Merge(merged, *product);
  return merged;
}

}  // namespace tarvex::config
