#include "catalog/creation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

using fixtures::Config;
using fixtures::Create;
using fixtures::Texts;

constexpr const char* kTemplates = R"(
  "sql_connection_string_template": "net;db=DB_NAME_PLACEHOLDER",
  "sql_connection_string_template_jdbc": "jdbc;db=DB_NAME_PLACEHOLDER",
  "sql_connection_string_template_odbc": "odbc;db=DB_NAME_PLACEHOLDER")";

constexpr const char* kAllEnabled = R"(
  "cogcenter": {"enabled": true}, "quins": {"enabled": true}, "fsdrovlings": {"enabled": true},
  "ferro_hub": {"enabled": true}, "ferro_ops": {"enabled": true}, "tallyservice": {"enabled": true},
  "scrivellore": {"enabled": true}, "glimmora": {"enabled": true}, "task_delving": {"enabled": true},
  "test_warden": {"enabled": true}, "pell_center": {"enabled": true}, "processdelving": {"enabled": true},
  "quilleryweb": {"enabled": true})";

TEST(Creators, BuildConnectionStringsFromTheirTemplateAndDatabase) {
  auto created = Create(Config(std::string("{") + kTemplates + "," + kAllEnabled + "}"));
  ASSERT_TRUE(created.errors.empty()) << Texts(created.errors)[0];
  const apis::Manifest& m = created.manifest;
  EXPECT_EQ(m.CogCenter->SQLConnectionString, "jdbc;db=FerroSuite_CogCenter");
  EXPECT_EQ(m.FsDrovlings->SQLConnectionString, "net;db=FerroSuite_Tandrel");
  EXPECT_EQ(m.FerroHub->SQLConnectionString, "net;db=FerroSuite_Ferro_Hub");
  EXPECT_EQ(m.FerroOps->SQLConnectionString, "net;db=FerroSuite_Platform");
  EXPECT_EQ(m.TallyService->SQLConnectionString, "net;db=FerroSuite_TallyService");
  EXPECT_EQ(m.ScrivelLore->DotNetSQLConnectionString, "net;db=FerroSuite_SL_Datamanager");
  EXPECT_EQ(m.ScrivelLore->OdbcSQLConnectionString, "odbc;db=FerroSuite_SL_Datamanager");
  EXPECT_EQ(m.Glimmora->SQLConnectionString, "net;db=FerroSuite_Glimmora");
  EXPECT_EQ(m.Tandrel->SQLConnectionString, "net;db=FerroSuite_Tandrel");
  EXPECT_EQ(m.Platform->PlatformConnectionStrings.Audit, "net;db=FerroSuite_Platform");
  EXPECT_EQ(m.TaskDelving->SQLConnectionString, "net;db=FerroSuite_Task_Delving");
  EXPECT_EQ(m.TestWarden->SQLConnectionString, "net;db=FerroSuite_Test_Warden");
  // Products without a creator keep their empty records.
  EXPECT_EQ(*m.PellCenter, apis::PellCenter{});
  EXPECT_EQ(*m.ProcessDelving, apis::ProcessDelving{});
  EXPECT_EQ(*m.QuilleryWeb, apis::QuilleryWeb{});
}

TEST(Creators, ExplicitConnectionStringsWin) {
  auto created = Create(Config(std::string("{") + kTemplates + R"(,
      "glimmora": {"enabled": true, "sql_connection_str": "own-gl"},
      "test_warden": {"enabled": true, "sql_connection_str": "own-tw"},
      "scrivellore": {"enabled": true, "sql_connection_str": "own-net", "datamanager": {"sql_connection_str": "own-odbc"}}})"));
  ASSERT_TRUE(created.errors.empty());
  EXPECT_EQ(created.manifest.Glimmora->SQLConnectionString, "own-gl");
  EXPECT_EQ(created.manifest.TestWarden->SQLConnectionString, "own-tw");
  EXPECT_EQ(created.manifest.ScrivelLore->DotNetSQLConnectionString, "own-net");
  EXPECT_EQ(created.manifest.ScrivelLore->OdbcSQLConnectionString, "own-odbc");
}

TEST(Creators, EmptyConnectionStringsFailOnlyForCogCenterAndScrivelLore) {
  auto created = Create(Config(std::string("{") + kAllEnabled + "}"));
  EXPECT_THAT(Texts(created.errors),
              testing::ElementsAre("SQL connection string cannot be empty for product: cogcenter",
                                   "DotNet SQL connection string cannot be empty for product: scrivellore"));
  EXPECT_EQ(created.manifest.Glimmora->SQLConnectionString, "");
  EXPECT_EQ(created.manifest.Tandrel->SQLConnectionString, "");
}

TEST(Creators, GiveEachProductItsDefaultBucket) {
  auto created = Create(Config(std::string("{") + kTemplates + "," + kAllEnabled + R"(,
      "external_object_storage": {"enabled": true, "storage_type": "azure", "account_name": "acct"}})"));
  ASSERT_TRUE(created.errors.empty()) << Texts(created.errors)[0];
  const apis::Manifest& m = created.manifest;
  auto bucket = [](const std::optional<apis::ExternalObjectStorage>& s) {
    return s.has_value() && s->Azure.has_value() ? s->Azure->BucketName : std::string("<none>");
  };
  EXPECT_EQ(bucket(m.CogCenter->ExternalObjectStorage), "tarvex-fs-cogcenter");
  EXPECT_EQ(bucket(m.Quins->ExternalObjectStorage), "tarvex-fs-quins");
  EXPECT_EQ(bucket(m.TallyService->ExternalObjectStorage), "tarvex-fs-tallyservice");
  EXPECT_EQ(bucket(m.ScrivelLore->ExternalObjectStorage), "tarvex-fs-sl");
  EXPECT_EQ(bucket(m.Tandrel->ExternalObjectStorage), "tarvex-fs-tandrel");
  EXPECT_EQ(bucket(m.Platform->ExternalObjectStorage), "tarvex-fs-platform");
  EXPECT_EQ(bucket(m.TaskDelving->ExternalObjectStorage), "tarvex-fs-taskdelving");
  EXPECT_EQ(bucket(m.TestWarden->ExternalObjectStorage), "tarvex-fs-testwarden");
  EXPECT_EQ(m.Tandrel->ExternalObjectStorage->Azure->AccountName, "acct");
  EXPECT_TRUE(m.HasExternalStorage());
}

TEST(Creators, ProductStorageOverridesTheFileWideSettings) {
  auto created = Create(Config(R"({
      "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "global", "port": 9000},
      "tandrel": {"external_object_storage": {"fqdn": "own", "bucket_name": "b"}},
      "platform": {"external_object_storage": {"enabled": false}}})"));
  ASSERT_TRUE(created.errors.empty());
  const auto& s3 = created.manifest.Tandrel->ExternalObjectStorage->S3;
  ASSERT_TRUE(s3.has_value());
  EXPECT_EQ(s3->Endpoint, "own");
  EXPECT_EQ(s3->Port, 9000);
  EXPECT_FALSE(created.manifest.Platform->ExternalObjectStorage.has_value());
}

TEST(Creators, NoStorageSectionAnywhereMeansNoStorage) {
  auto created = Create(Config(std::string("{") + kTemplates + "," + kAllEnabled + "}"));
  ASSERT_TRUE(created.errors.empty());
  const apis::Manifest& m = created.manifest;
  EXPECT_FALSE(m.HasExternalStorage());
  EXPECT_FALSE(m.CogCenter->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.Quins->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.TallyService->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.ScrivelLore->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.Tandrel->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.Platform->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.TaskDelving->ExternalObjectStorage.has_value());
  EXPECT_FALSE(m.TestWarden->ExternalObjectStorage.has_value());
}

TEST(Creators, LeaveTheirCopyOfTheConfigurationAlone) {
  const config::RawConfig raw = Config(std::string("{") + kTemplates + "," + kAllEnabled + R"(,
      "external_object_storage": {"enabled": true, "storage_type": "azure"}})");
  const config::RawConfig before = raw;
  apis::Manifest m = apis::FromRawConfig(raw);
  for (const auto& name : m.GetProductList()) {
    if (auto creator = fixtures::Handlers().GetCreator(name))
      (void)creator->MergeRawConfig(raw, **m.GetProduct(name));
  }
  EXPECT_EQ(raw, before);  // no default bucket written back into the settings
}

TEST(Creators, RefuseAnotherProductsRecord) {
  const config::RawConfig raw = Config(std::string("{") + kTemplates + "," + kAllEnabled + "}");
  apis::Tandrel tandrel;
  apis::Glimmora glimmora;
  int refused = 0;
  for (const auto& name : apis::FromRawConfig(raw).GetProductList()) {
    auto creator = fixtures::Handlers().GetCreator(name);
    if (!creator) continue;
    apis::Product& wrong = name == "tandrel" ? static_cast<apis::Product&>(glimmora) : tandrel;
    auto s = creator->MergeRawConfig(raw, wrong);
    ASSERT_FALSE(s.ok()) << name;
    EXPECT_EQ(s.error().Message(), name + " creator cannot fill a " + wrong.Name() + " record");
    ++refused;
  }
  EXPECT_GT(refused, 1);
}

}  // namespace
}  // namespace tarvex::catalog
