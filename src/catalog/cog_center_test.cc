#include "catalog/cog_center.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

using fixtures::Config;
using fixtures::Create;
using fixtures::Texts;
using testing::ElementsAre;

constexpr const char* kJdbc =
    R"("sql_connection_string_template_jdbc": "jdbc:sqlserver://db;databaseName=DB_NAME_PLACEHOLDER")";

TEST(CogCenterCreator, BuildsTheJDBCStringAndNoExternalConfigurationByDefault) {
  auto created = Create(Config(std::string("{") + kJdbc + R"(, "cogcenter": {"enabled": true,
      "metering_api_key": "k", "pell_center_url": ["https://pc"]}})"));
  ASSERT_TRUE(created.errors.empty()) << Texts(created.errors)[0];
  const auto& cc = *created.manifest.CogCenter;
  EXPECT_EQ(cc.SQLConnectionString, "jdbc:sqlserver://db;databaseName=FerroSuite_CogCenter");
  EXPECT_FALSE(cc.ExternalConfiguration.has_value());
  EXPECT_FALSE(cc.ExternalObjectStorage.has_value());
}

TEST(CogCenterCreator, EmptyConnectionStringFails) {
  auto created = Create(Config(R"({"cogcenter": {"enabled": true}})"));
  EXPECT_THAT(Texts(created.errors),
              ElementsAre("SQL connection string cannot be empty for product: cogcenter"));
  created = Create(Config(R"({"cogcenter": {"enabled": true, "sql_connection_str": "explicit"}})"));
  EXPECT_TRUE(created.errors.empty());
  EXPECT_EQ(created.manifest.CogCenter->SQLConnectionString, "explicit");
}

TEST(CogCenterCreator, StandaloneSettingsMakeTheExternalConfiguration) {
  struct Case {
    const char* section;
    std::string tandrel_url;
  };
  const Case cases[] = {
      {R"("tandrel_url": "https://t")", "https://t/"},
      {R"("tandrel_url": "https://t/")", "https://t/"},
      {R"("identity_cert_file_path": "/c.pem")", "/"},
  };
  for (const auto& c : cases) {
    auto created = Create(Config(std::string(R"({"cogcenter": {"enabled": true, "sql_connection_str": "s",
        "identity_server_url": "", "metering_api_key": "key", "pell_center_url": ["a", "b"], )") +
                                 c.section + "}}"));
    ASSERT_TRUE(created.errors.empty());
    const auto& ext = created.manifest.CogCenter->ExternalConfiguration;
    ASSERT_TRUE(ext.has_value()) << c.section;
    EXPECT_EQ(ext->TandrelURL, c.tandrel_url);
    EXPECT_EQ(ext->MeteringAPIKey, "key");
    EXPECT_THAT(ext->PellCenterURLs, ElementsAre("a", "b"));
    EXPECT_THAT(created.manifest.CogCenter->GetDependencies(), ElementsAre("object-store", "queue-store"));
  }
}

TEST(CogCenterCreator, StorageGetsTheDefaultBucket) {
  auto created = Create(Config(R"({"cogcenter": {"enabled": true, "sql_connection_str": "s",
      "external_object_storage": {"enabled": true, "storage_type": "azure", "bucket_name_prefix": "pre"}}})"));
  ASSERT_TRUE(created.errors.empty());
  const auto& storage = created.manifest.CogCenter->ExternalObjectStorage;
  ASSERT_TRUE(storage.has_value() && storage->Azure.has_value());
  EXPECT_EQ(storage->Azure->BucketName, "pre-tarvex-fs-cogcenter");
}

TEST(CogCenterRawValidator, ChecksStandaloneSettingsInOrder) {
  CogCenterHandler handler;
  struct Case {
    const char* section;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {R"("metering_api_key": "k", "pell_center_url": ["x"])", {}},
      {R"("identity_server_url": "https://id")",
       {R"(field "tandrel_url" of product cogcenter cannot be empty in an external tandrel configuration)",
        R"(field "tandrel_cert_file_path" of product cogcenter cannot be empty in an external tandrel configuration)",
        R"(field "identity_cert_file_path" of product cogcenter cannot be empty in an external tandrel configuration)"}},
      {R"("tandrel_url": "ftp://t", "identity_server_url": "https://id", "tandrel_cert_file_path": "a",
          "identity_cert_file_path": "b")",
       {"product \"cogcenter\" field tandrel_url requires the scheme to be one of (http or https)"}},
      {R"("tandrel_url": "https://t", "identity_server_url": "/id", "tandrel_cert_file_path": "a",
          "identity_cert_file_path": "b")",
       {"product \"cogcenter\" field identity_server_url requires the scheme to be one of (http or https)"}},
      {R"("tandrel_url": "https://t", "identity_server_url": "https://id", "tandrel_cert_file_path": "a",
          "identity_cert_file_path": "b")",
       {}},
      {R"("tandrel_cert_file_path": "a")",
       {R"(field "tandrel_url" of product cogcenter cannot be empty in an external tandrel configuration)",
        R"(field "identity_server_url" of product cogcenter cannot be empty in an external tandrel configuration)",
        R"(field "identity_cert_file_path" of product cogcenter cannot be empty in an external tandrel configuration)"}},
  };
  for (const auto& c : cases) {
    auto raw = Config(std::string(R"({"cogcenter": {"enabled": true, )") + c.section + "}}");
    EXPECT_EQ(Texts(handler.ValidateRawConfig(raw)), c.want) << c.section;
  }
}

TEST(CogCenterRawValidator, ParseFailuresNameTheField) {
  CogCenterHandler handler;
  auto raw = Config(R"({"cogcenter": {"enabled": true, "tandrel_url": "tandrel.local",
      "identity_server_url": "https://id", "tandrel_cert_file_path": "a", "identity_cert_file_path": "b"}})");
  auto errors = Texts(handler.ValidateRawConfig(raw));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], testing::StartsWith("cannot parse field tandrel_url for cogcenter: "));
}

TEST(CogCenterRawValidator, IgnoresDisabledOrAbsentSections) {
  CogCenterHandler handler;
  EXPECT_TRUE(handler.ValidateRawConfig(Config(R"({"cogcenter": {"tandrel_url": "ftp://x"}})")).empty());
  EXPECT_TRUE(
      handler.ValidateRawConfig(Config(R"({"cogcenter": {"enabled": false, "tandrel_url": "x"}})")).empty());
  EXPECT_TRUE(handler.ValidateRawConfig(Config("{}")).empty());
}

TEST(CogCenterUpdater, RefusesAddingOrRemovingTheExternalConfiguration) {
  CogCenterHandler handler;
  apis::CogCenter with, without;
  with.ExternalConfiguration.emplace();
  apis::CogCenter changed = with;
  changed.ExternalConfiguration->TandrelURL = "https://other/";
  EXPECT_THAT(Texts(handler.ValidateUpdate(without, with)),
              ElementsAre("cannot remove external configuration for product cogcenter"));
  EXPECT_THAT(Texts(handler.ValidateUpdate(with, without)),
              ElementsAre("cannot add external configuration for product cogcenter"));
  EXPECT_TRUE(handler.ValidateUpdate(changed, with).empty());
  EXPECT_TRUE(handler.ValidateUpdate(without, without).empty());
}

TEST(CogCenterWriter, WritesStandaloneValuesOnlyWithAnExternalConfiguration) {
  CogCenterHandler handler;
  apis::Manifest m = apis::FromProductList({"cogcenter"});
  m.CogCenter->SQLConnectionString = "jdbc";
  auto paths = handler.WriteValues(m);
  ASSERT_TRUE(paths.ok());
  ASSERT_EQ(paths->size(), 2u);
  EXPECT_THAT((*paths)[1].Path, ElementsAre("global", "userInputs", "cogcenter", "sqlConnectionString"));
  EXPECT_EQ((*paths)[1].Value, encoding::Node::String("amRiYw=="));

  m.CogCenter->ExternalConfiguration.emplace();
  m.CogCenter->ExternalConfiguration->TandrelURL = "https://t/";
  m.CogCenter->ExternalConfiguration->IdentityServerURL = "https://id";
  m.CogCenter->ExternalConfiguration->MeteringAPIKey = "key";
  paths = handler.WriteValues(m);
  ASSERT_TRUE(paths.ok());
  ASSERT_EQ(paths->size(), 6u);
  EXPECT_THAT((*paths)[2].Path,
              ElementsAre("global", "applications", "apps", "cogcenter", "standalone", "enabled"));
  EXPECT_EQ((*paths)[3].Value, encoding::Node::String("https://t/"));
  EXPECT_EQ((*paths)[4].Value, encoding::Node::String("https://id"));
  EXPECT_THAT((*paths)[5].Path, ElementsAre("global", "userInputs", "cogcenter", "meteringApiKey"));
  EXPECT_EQ((*paths)[5].Value, encoding::Node::String("a2V5"));
}

}  // namespace
}  // namespace tarvex::catalog
