#include "config/raw_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::config {
namespace {

TEST(GetEnabledProducts, CountsOnlySectionsWithEnabledTrueInProductOrder) {
  RawConfig raw;
  raw.TestWarden.emplace().Enabled = true;
  raw.Tandrel.emplace().Enabled = true;
  raw.CogCenter.emplace().Enabled = true;
  raw.Quins.emplace().Enabled = false;
  raw.Glimmora.emplace();  // no "enabled"
  raw.QuilleryWeb.emplace().Enabled = true;
  EXPECT_THAT(raw.GetEnabledProducts(),
              testing::ElementsAre("cogcenter", "tandrel", "quilleryweb", "test_warden"));
  EXPECT_TRUE(RawConfig{}.GetEnabledProducts().empty());
}

TEST(ConnectionStrings, ExplicitWinsElseFirstPlaceholderOfTheTemplateIsReplaced) {
  RawConfig raw;
  raw.SQLConnStrTemplate = "Server=s;Database=DB_NAME_PLACEHOLDER;App=DB_NAME_PLACEHOLDER";
  raw.SQLConnStrTemplateJdbc = "jdbc:sqlserver://s;databaseName=DB_NAME_PLACEHOLDER";
  raw.SQLConnStrTemplateOdbc = "Driver={x};Server=s";  // no placeholder
  EXPECT_EQ(raw.GetDotNetSQLConnectionString("Db", ""), "Server=s;Database=Db;App=DB_NAME_PLACEHOLDER");
  EXPECT_EQ(raw.GetJDBCSQLConnectionString("Db", ""), "jdbc:sqlserver://s;databaseName=Db");
  EXPECT_EQ(raw.GetODBCSQLConnectionString("Db", ""), "Driver={x};Server=s");
  EXPECT_EQ(raw.GetDotNetSQLConnectionString("Db", "explicit"), "explicit");
  EXPECT_EQ(raw.GetJDBCSQLConnectionString("Db", "explicit"), "explicit");
  EXPECT_EQ(raw.GetODBCSQLConnectionString("Db", "explicit"), "explicit");
  EXPECT_EQ(RawConfig{}.GetDotNetSQLConnectionString("Db", ""), "");
}

TEST(RawPlatform, SubChartStringsAreSelectedByExactName) {
  RawPlatform p;
  p.Audit.SQLConnectionString = "au";
  p.Identity.SQLConnectionString = "id";
  p.Location.SQLConnectionString = "lo";
  p.MessageBus.SQLConnectionString = "mb";
  p.OrganizationManagement.SQLConnectionString = "om";
  p.ResourceCatalogService.SQLConnectionString = "rc";
  const std::pair<const char*, const char*> cases[] = {
      {"audit", "au"},
      {"identity", "id"},
      {"location", "lo"},
      {"message-bus", "mb"},
      {"organization-management", "om"},
      {"resource-catalog-service", "rc"},
      {"Audit", ""},
      {"messagebus", ""},
      {"oms", ""},
      {"", ""},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(p.GetSQLConnectionStringForSubChart(name), want) << name;
}

TEST(RawExternalObjectStorage, TypeAndEnabledTestsAreExact) {
  struct Case {
    std::optional<std::string> type;
    std::optional<bool> enabled;
    bool s3, azure, is_enabled;
  };
  const Case cases[] = {
      {"s3", true, true, false, true},          {"S3", true, false, false, true},
      {"azure", false, false, true, false},     {"Azure", std::nullopt, false, false, false},
      {std::nullopt, true, false, false, true}, {"", std::nullopt, false, false, false},
  };
  for (const auto& c : cases) {
    RawExternalObjectStorage s;
    s.StorageType = c.type;
    s.Enabled = c.enabled;
    EXPECT_EQ(s.IsS3(), c.s3) << c.type.value_or("<absent>");
    EXPECT_EQ(s.IsAzure(), c.azure) << c.type.value_or("<absent>");
    EXPECT_EQ(s.IsEnabled(), c.is_enabled);
  }
}

TEST(DeepCopy, CopySharesNothingWithItsSource) {
  RawConfig source;
  source.CogCenter.emplace().PellCenterURLs = {"https://a"};
  source.CogCenter->ExternalObjectStorage.emplace().Fqdn = "f";
  source.Tandrel.emplace().RawTestFerro.Enabled = true;
  source.ExternalObjectStorage.emplace().Port = 1;
  source.Multisite.emplace().PrimaryKubeConfig = "k";
  const RawConfig before = source;

  RawConfig copy = source.DeepCopy();
  ASSERT_EQ(copy, source);
  copy.CogCenter->PellCenterURLs.push_back("https://b");
  copy.CogCenter->ExternalObjectStorage->Fqdn = "g";
  copy.Tandrel->RawTestFerro.Enabled = false;
  copy.ExternalObjectStorage->Port.reset();
  copy.Multisite.reset();
  EXPECT_EQ(source, before);

  RawConfig into;
  source.DeepCopyInto(into);
  EXPECT_EQ(into, source);
  into.CogCenter->ExternalObjectStorage.reset();
  EXPECT_EQ(source, before);

  auto storage = DeepCopy(source.ExternalObjectStorage);
  storage->Port = 2;
  EXPECT_EQ(source.ExternalObjectStorage->Port, 1);
  EXPECT_FALSE(DeepCopy(std::optional<RawExternalObjectStorage>()).has_value());
}

}  // namespace
}  // namespace tarvex::config
