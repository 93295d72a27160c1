#include "config/raw_config_json.h"

#include "config/json_decode.h"

namespace tarvex::config {

using boost::json::value;

util::Status DecodeInto(const value& v, RawExternalObjectStorage& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("create_bucket", out.CreateBucket)
      .Field("storage_type", out.StorageType)
      .Field("fqdn", out.Fqdn)
      .Field("port", out.Port)
      .Field("region", out.Region)
      .Field("access_key", out.AccessKey)
      .Field("secret_key", out.SecretKey)
      .Field("use_instance_profile", out.UseInstanceProfile)
      .Field("use_managed_identity", out.UseManagedIdentity)
      .Field("bucket_name_prefix", out.BucketNamePrefix)
      .Field("bucket_name_suffix", out.BucketNameSuffix)
      .Field("bucket_name", out.BucketName)
      .Field("azure_fqdn_suffix", out.AzureFqdnSuffix)
      .Field("account_key", out.AccountKey)
      .Field("account_name", out.AccountName)
      .Field("client_id", out.ClientID)
      .Run();
}

util::Status DecodeInto(const value& v, RawCogCenter& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("sql_connection_str", out.SQLConnectionString)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Field("tandrel_url", out.TandrelURL)
      .Field("identity_server_url", out.IdentityServerURL)
      .Field("tandrel_cert_file_path", out.TandrelCertFilePath)
      .Field("identity_cert_file_path", out.IdentityCertFilePath)
      .Field("metering_api_key", out.MeteringAPIKey)
      .Field("pell_center_url", out.PellCenterURLs)
      .Run();
}

util::Status DecodeInto(const value& v, RawPellCenter& out, const std::string& path) {
  return RecordDecoder(v, path).Field("enabled", out.Enabled).Run();
}

util::Status DecodeInto(const value& v, RawQuins& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Run();
}

// The products whose section is "enabled" and "sql_connection_str" alone.
template <class Section>
util::Status DecodeEnabledAndConnection(const value& v, Section& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("sql_connection_str", out.SQLConnectionString)
      .Run();
}

// The products whose section adds object storage to that.
template <class Section>
util::Status DecodeConnectionAndStorage(const value& v, Section& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("sql_connection_str", out.SQLConnectionString)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Run();
}

util::Status DecodeInto(const value& v, RawFsDrovlings& out, const std::string& path) {
  return DecodeEnabledAndConnection(v, out, path);
}

util::Status DecodeInto(const value& v, RawFerroHub& out, const std::string& path) {
  return DecodeEnabledAndConnection(v, out, path);
}

util::Status DecodeInto(const value& v, RawFerroOps& out, const std::string& path) {
  return DecodeEnabledAndConnection(v, out, path);
}

util::Status DecodeInto(const value& v, RawGlimmora& out, const std::string& path) {
  return DecodeEnabledAndConnection(v, out, path);
}

util::Status DecodeInto(const value& v, RawTallyService& out, const std::string& path) {
  return DecodeConnectionAndStorage(v, out, path);
}

util::Status DecodeInto(const value& v, RawProcessDelving& out, const std::string& path) {
  return DecodeConnectionAndStorage(v, out, path);
}

util::Status DecodeInto(const value& v, RawTaskDelving& out, const std::string& path) {
  return DecodeConnectionAndStorage(v, out, path);
}

util::Status DecodeInto(const value& v, RawTestWarden& out, const std::string& path) {
  return DecodeConnectionAndStorage(v, out, path);
}

util::Status DecodeInto(const value& v, RawDataManager& out, const std::string& path) {
  return RecordDecoder(v, path).Field("sql_connection_str", out.SQLConnectionString).Run();
}

util::Status DecodeInto(const value& v, RawCjkOcr& out, const std::string& path) {
  return RecordDecoder(v, path).Field("enabled", out.Enabled).Run();
}

util::Status DecodeInto(const value& v, RawScrivelLore& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("sql_connection_str", out.SQLConnectionString)
      .Field("datamanager", out.DataManager)
      .Field("cjkOcr", out.CjkOcr)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Run();
}

util::Status DecodeInto(const value& v, RawTestFerro& out, const std::string& path) {
  return RecordDecoder(v, path).Field("enabled", out.Enabled).Run();
}

util::Status DecodeInto(const value& v, RawUpdateServer& out, const std::string& path) {
  return RecordDecoder(v, path).Field("enabled", out.Enabled).Run();
}

util::Status DecodeInto(const value& v, RawTandrel& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("testferro", out.RawTestFerro)
      .Field("updateserver", out.RawUpdateServer)
      .Field("sql_connection_str", out.SQLConnectionString)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Run();
}

util::Status DecodeInto(const value& v, RawPlatformSubChart& out, const std::string& path) {
  return RecordDecoder(v, path).Field("sql_connection_str", out.SQLConnectionString).Run();
}

util::Status DecodeInto(const value& v, RawPlatform& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("sql_connection_str", out.SQLConnectionString)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Field("audit", out.Audit)
      .Field("identity", out.Identity)
      .Field("oms", out.OrganizationManagement)
      .Field("location", out.Location)
      .Field("resourcecatalog", out.ResourceCatalogService)
      .Field("messagebus", out.MessageBus)
      .Run();
}

util::Status DecodeInto(const value& v, RawQuilleryWeb& out, const std::string& path) {
  return RecordDecoder(v, path).Field("enabled", out.Enabled).Run();
}

util::Status DecodeInto(const value& v, Docker& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("username", out.Username)
      .Field("password", out.Password)
      .Field("pull_secret_value", out.PullSecretValue)
      .Run();
}

util::Status DecodeInto(const value& v, Helm& out, const std::string& path) {
  return RecordDecoder(v, path).Field("username", out.Username).Field("password", out.Password).Run();
}

util::Status DecodeInto(const value& v, Registries& out, const std::string& path) {
  return RecordDecoder(v, path).Field("docker", out.Docker).Field("helm", out.Helm).Run();
}

util::Status DecodeInto(const value& v, DockerRegistry& out, const std::string& path) {
  return RecordDecoder(v, path).Field("username", out.Username).Field("password", out.Password).Run();
}

util::Status DecodeInto(const value& v, Infra& out, const std::string& path) {
  return RecordDecoder(v, path).Field("docker_registry", out.DockerRegistry).Run();
}

util::Status DecodeInto(const value& v, Plinthor& out, const std::string& path) {
  return RecordDecoder(v, path).Field("argocd_admin_password", out.ArgoCdAdminPasswd).Run();
}

util::Status DecodeInto(const value& v, Multisite& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("enabled", out.Enabled)
      .Field("primary", out.Primary)
      .Field("primary_kube_config", out.PrimaryKubeConfig)
      .Run();
}

util::Status DecodeInto(const value& v, RawConfig& out, const std::string& path) {
  return RecordDecoder(v, path)
      .Field("cogcenter", out.CogCenter)
      .Field("pell_center", out.PellCenter)
      .Field("quins", out.Quins)
      .Field("fsdrovlings", out.FsDrovlings)
      .Field("ferro_hub", out.FerroHub)
      .Field("ferro_ops", out.FerroOps)
      .Field("tallyservice", out.TallyService)
      .Field("scrivellore", out.ScrivelLore)
      .Field("glimmora", out.Glimmora)
      .Field("tandrel", out.Tandrel)
      .Field("platform", out.Platform)
      .Field("processdelving", out.ProcessDelving)
      .Field("quilleryweb", out.QuilleryWeb)
      .Field("task_delving", out.TaskDelving)
      .Field("test_warden", out.TestWarden)
      .Field("external_object_storage", out.ExternalObjectStorage)
      .Field("admin_username", out.AdminUsername)
      .Field("admin_password", out.AdminPassword)
      .Field("rke_token", out.RkeToken)
      .Field("registries", out.Registries)
      .Field("sql_connection_string_template", out.SQLConnStrTemplate)
      .Field("sql_connection_string_template_jdbc", out.SQLConnStrTemplateJdbc)
      .Field("sql_connection_string_template_odbc", out.SQLConnStrTemplateOdbc)
      .Field("infra", out.Infra)
      .Field("plinthor", out.Plinthor)
      .Field("multisite", out.Multisite)
      .Run();
}

util::Result<RawConfig> DecodeRawConfig(std::string_view text) {
  auto parsed = ParseJSON(text);
  if (!parsed.ok()) return util::Wrapf(parsed.error(), "failed to unmarshall data: {}");
  RawConfig out;
  auto decoded = DecodeInto(*parsed, out, "");
  if (!decoded.ok()) return util::Wrapf(decoded.error(), "failed to unmarshall data: {}");
  return out;
}

}  // namespace tarvex::config
