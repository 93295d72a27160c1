#include "config/raw_config_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/every_field_test.h"

namespace tarvex::config {
namespace {

TEST(DecodeRawConfig, ReadsEverySectionUnderItsKey) {
  auto raw = DecodeRawConfig(R"({
    "cogcenter": {"enabled": true, "sql_connection_str": "cc", "tandrel_url": "https://t",
                  "identity_server_url": "https://i", "tandrel_cert_file_path": "/t.pem",
                  "identity_cert_file_path": "/i.pem", "metering_api_key": "key",
                  "pell_center_url": ["https://a", "https://b"],
                  "external_object_storage": {"enabled": true, "storage_type": "azure", "bucket_name": "b",
                     "bucket_name_prefix": "p", "bucket_name_suffix": "s", "account_key": "ak",
                     "account_name": "an", "client_id": "cid", "azure_fqdn_suffix": "core",
                     "use_managed_identity": true, "create_bucket": false, "use_instance_profile": false}},
    "pell_center": {"enabled": true},
    "quins": {"enabled": false},
    "fsdrovlings": {"sql_connection_str": "fs"},
    "ferro_hub": {"sql_connection_str": "fh"},
    "ferro_ops": {"sql_connection_str": "fo"},
    "tallyservice": {"sql_connection_str": "ts"},
    "scrivellore": {"sql_connection_str": "sl", "datamanager": {"sql_connection_str": "dm"},
                    "cjkOcr": {"enabled": true}},
    "glimmora": {"sql_connection_str": "gl"},
    "tandrel": {"testferro": {"enabled": true}, "updateserver": {"enabled": false}, "sql_connection_str": "td"},
    "platform": {"sql_connection_str": "pl", "audit": {"sql_connection_str": "au"},
                 "identity": {"sql_connection_str": "id"}, "oms": {"sql_connection_str": "om"},
                 "location": {"sql_connection_str": "lo"}, "resourcecatalog": {"sql_connection_str": "rc"},
                 "messagebus": {"sql_connection_str": "mb"}},
    "processdelving": {"sql_connection_str": "pd"},
    "quilleryweb": {"enabled": true},
    "task_delving": {"sql_connection_str": "tk"},
    "test_warden": {"sql_connection_str": "tw"},
    "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "s3.local", "port": 9000,
                                "region": "r", "access_key": "a", "secret_key": "s"},
    "admin_username": "admin", "admin_password": "pw", "rke_token": "tok",
    "registries": {"docker": {"username": "du", "password": "dp", "pull_secret_value": "ps"},
                   "helm": {"username": "hu", "password": "hp"}},
    "sql_connection_string_template": "net", "sql_connection_string_template_jdbc": "jdbc",
    "sql_connection_string_template_odbc": "odbc",
    "infra": {"docker_registry": {"username": "ru", "password": "rp"}},
    "plinthor": {"argocd_admin_password": "argo"},
    "multisite": {"enabled": true, "primary": false, "primary_kube_config": "a2M="}
  })");
  ASSERT_TRUE(raw.ok()) << raw.error().Message();
  const RawConfig& r = *raw;
  ASSERT_TRUE(r.CogCenter.has_value());
  EXPECT_EQ(r.CogCenter->Enabled, true);
  EXPECT_EQ(r.CogCenter->SQLConnectionString, "cc");
  EXPECT_EQ(r.CogCenter->TandrelURL, "https://t");
  EXPECT_EQ(r.CogCenter->IdentityServerURL, "https://i");
  EXPECT_EQ(r.CogCenter->TandrelCertFilePath, "/t.pem");
  EXPECT_EQ(r.CogCenter->IdentityCertFilePath, "/i.pem");
  EXPECT_EQ(r.CogCenter->MeteringAPIKey, "key");
  EXPECT_THAT(r.CogCenter->PellCenterURLs, testing::ElementsAre("https://a", "https://b"));
  const auto& az = *r.CogCenter->ExternalObjectStorage;
  EXPECT_EQ(az.StorageType, "azure");
  EXPECT_EQ(az.BucketName, "b");
  EXPECT_EQ(az.BucketNamePrefix, "p");
  EXPECT_EQ(az.BucketNameSuffix, "s");
  EXPECT_EQ(az.AccountKey, "ak");
  EXPECT_EQ(az.AccountName, "an");
  EXPECT_EQ(az.ClientID, "cid");
  EXPECT_EQ(az.AzureFqdnSuffix, "core");
  EXPECT_EQ(az.UseManagedIdentity, true);
  EXPECT_EQ(az.CreateBucket, false);
  EXPECT_EQ(az.UseInstanceProfile, false);
  EXPECT_EQ(r.PellCenter->Enabled, true);
  EXPECT_EQ(r.Quins->Enabled, false);
  EXPECT_FALSE(r.FsDrovlings->Enabled.has_value());
  EXPECT_EQ(r.FsDrovlings->SQLConnectionString, "fs");
  EXPECT_EQ(r.FerroHub->SQLConnectionString, "fh");
  EXPECT_EQ(r.FerroOps->SQLConnectionString, "fo");
  EXPECT_EQ(r.TallyService->SQLConnectionString, "ts");
  EXPECT_EQ(r.ScrivelLore->SQLConnectionString, "sl");
  EXPECT_EQ(r.ScrivelLore->DataManager.SQLConnectionString, "dm");
  EXPECT_EQ(r.ScrivelLore->CjkOcr.Enabled, true);
  EXPECT_EQ(r.Glimmora->SQLConnectionString, "gl");
  EXPECT_TRUE(r.Tandrel->RawTestFerro.Enabled);
  EXPECT_FALSE(r.Tandrel->RawUpdateServer.Enabled);
  EXPECT_EQ(r.Tandrel->SQLConnectionString, "td");
  EXPECT_EQ(r.Platform->SQLConnectionString, "pl");
  EXPECT_EQ(r.Platform->Audit.SQLConnectionString, "au");
  EXPECT_EQ(r.Platform->Identity.SQLConnectionString, "id");
  EXPECT_EQ(r.Platform->OrganizationManagement.SQLConnectionString, "om");
  EXPECT_EQ(r.Platform->Location.SQLConnectionString, "lo");
  EXPECT_EQ(r.Platform->ResourceCatalogService.SQLConnectionString, "rc");
  EXPECT_EQ(r.Platform->MessageBus.SQLConnectionString, "mb");
  EXPECT_EQ(r.ProcessDelving->SQLConnectionString, "pd");
  EXPECT_EQ(r.QuilleryWeb->Enabled, true);
  EXPECT_EQ(r.TaskDelving->SQLConnectionString, "tk");
  EXPECT_EQ(r.TestWarden->SQLConnectionString, "tw");
  const auto& s3 = *r.ExternalObjectStorage;
  EXPECT_EQ(s3.StorageType, "s3");
  EXPECT_EQ(s3.Fqdn, "s3.local");
  EXPECT_EQ(s3.Port, 9000);
  EXPECT_EQ(s3.Region, "r");
  EXPECT_EQ(s3.AccessKey, "a");
  EXPECT_EQ(s3.SecretKey, "s");
  EXPECT_EQ(r.AdminUsername, "admin");
  EXPECT_EQ(r.AdminPassword, "pw");
  EXPECT_EQ(r.RkeToken, "tok");
  EXPECT_EQ(r.Registries->Docker->Username, "du");
  EXPECT_EQ(r.Registries->Docker->Password, "dp");
  EXPECT_EQ(r.Registries->Docker->PullSecretValue, "ps");
  EXPECT_EQ(r.Registries->Helm->Username, "hu");
  EXPECT_EQ(r.Registries->Helm->Password, "hp");
  EXPECT_EQ(r.SQLConnStrTemplate, "net");
  EXPECT_EQ(r.SQLConnStrTemplateJdbc, "jdbc");
  EXPECT_EQ(r.SQLConnStrTemplateOdbc, "odbc");
  EXPECT_EQ(r.Infra->DockerRegistry->Username, "ru");
  EXPECT_EQ(r.Infra->DockerRegistry->Password, "rp");
  EXPECT_EQ(r.Plinthor->ArgoCdAdminPasswd, "argo");
  EXPECT_TRUE(r.Multisite->Enabled);
  EXPECT_FALSE(r.Multisite->Primary);
  EXPECT_EQ(r.Multisite->PrimaryKubeConfig, "a2M=");
}

TEST(DecodeRawConfig, AcceptsUpperCaseKeysAndIgnoresUnknownOnes) {
  auto raw = DecodeRawConfig(R"({"TANDREL": {"ENABLED": false, "TestFerro": {"Enabled": true}},
                                "Scrivellore": {"CJKOCR": {"enabled": true}}, "future_section": {"x": 1}})");
  ASSERT_TRUE(raw.ok()) << raw.error().Message();
  EXPECT_EQ(raw->Tandrel->Enabled, false);
  EXPECT_TRUE(raw->Tandrel->RawTestFerro.Enabled);
  EXPECT_EQ(raw->ScrivelLore->CjkOcr.Enabled, true);
}

TEST(DecodeRawConfig, NamesEachUnknownKeyWithItsPathButStillDecodes) {
  struct Case {
    const char* text;
    std::vector<std::string> unknown;
  } cases[] = {
      {R"({"tandrl": {"enabled": true}})", {"tandrl"}},
      {R"({"tandrel": {"sql_conection_string": "x"}})", {"tandrel.sql_conection_string"}},
      // The path uses the known keys' own spelling and the unknown key's as written.
      {R"({"Tandrel": {"TestFerro": {"enabled": true, "Extra": 1}}})", {"tandrel.testferro.Extra"}},
      {R"({"cogcenter": {"external_object_storage": {"bucket": "b"}}, "registries": {"docker": {"user": 1}}})",
       {"cogcenter.external_object_storage.bucket", "registries.docker.user"}},
      // An unknown section is one key, whatever it holds.
      {R"({"future": {"x": 1, "y": {"z": 2}}, "zzz": 1, "admin_username": "a"})", {"future", "zzz"}},
      // Known keys in another case, null sections and plain values are not unknown.
      {R"({"TANDREL": {"ENABLED": true}, "platform": null, "cogcenter": {"pell_center_url": ["a"]}})", {}},
      {"null", {}},
      {fixture::kEveryField, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> unknown;
    auto raw = DecodeRawConfig(c.text, &unknown);
    ASSERT_TRUE(raw.ok()) << c.text << ": " << raw.error().Message();
    EXPECT_EQ(unknown, c.unknown) << c.text;
    auto quiet = DecodeRawConfig(c.text);
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ(*quiet, *raw) << c.text;
  }
  std::vector<std::string> unknown;
  EXPECT_FALSE(DecodeRawConfig(R"({"tandrl": 1, "tandrel": {"enabled": "yes"}})", &unknown).ok());
  EXPECT_THAT(unknown, testing::IsEmpty()) << "a file that fails to decode reports no warnings";
}

TEST(DecodeRawConfig, AbsentAndNullSectionsStayAbsent) {
  auto raw = DecodeRawConfig(R"({"cogcenter": null})");
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, RawConfig{});
  raw = DecodeRawConfig("null");
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, RawConfig{});
}

TEST(DecodeRawConfig, FailuresAreUnmarshallErrors) {
  struct Case {
    const char* text;
    const char* inner;  // a part of the decoder's text
  };
  const Case cases[] = {
      {R"({"tandrel": {"enabled": "true"}})", "tandrel.enabled of type bool"},
      {R"({"external_object_storage": {"port": 70000000000}})", "external_object_storage.port of type int32"},
      {R"({"cogcenter": {"pell_center_url": "https://a"}})", "cogcenter.pell_center_url of type array"},
      {R"({"multisite": {"primary": 1}})", "multisite.primary of type bool"},
      {R"("text")", "of type object"},
      {"   ", ""},
      {R"({"tandrel": {}} trailing)", ""},
  };
  for (const auto& c : cases) {
    auto raw = DecodeRawConfig(c.text);
    ASSERT_FALSE(raw.ok()) << c.text;
    EXPECT_THAT(raw.error().Message(), testing::StartsWith("failed to unmarshall data: ")) << c.text;
    EXPECT_THAT(raw.error().Message(), testing::HasSubstr(c.inner)) << c.text;
  }
}

}  // namespace
}  // namespace tarvex::config
