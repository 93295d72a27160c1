#include "config/merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "config/every_field_test.h"
#include "config/raw_config_json.h"

namespace tarvex::config {
namespace {

RawConfig Parse(const char* text) {
  auto raw = DecodeRawConfig(text);
  EXPECT_TRUE(raw.ok()) << raw.error().Message();
  return raw.ok() ? *raw : RawConfig{};
}

RawConfig Merged(const char* earlier, const char* later) {
  RawConfig e = Parse(earlier);
  MergeRawConfig(e, Parse(later));
  return e;
}

// The document's objects with every value that is not an object left out:
// each section present, each field absent or empty.
boost::json::value Skeleton(const boost::json::value& v) {
  boost::json::object out;
  for (const auto& [key, child] : v.get_object()) {
    if (child.is_object()) out[key] = Skeleton(child);
  }
  return out;
}

TEST(MergeRawConfig, EveryFieldOfTheLaterFileReachesTheResult) {
  const RawConfig full = Parse(fixture::kEveryField);
  ASSERT_THAT(fixture::UnsetFields(full), ::testing::IsEmpty()) << "the fixture should set every field";
  const std::string skeleton = boost::json::serialize(Skeleton(boost::json::parse(fixture::kEveryField)));

  // Over nothing, over every section present but empty, and kept under an
  // empty later file: the result is the full file, field for field.
  EXPECT_THAT(fixture::DifferingFields(Merged("{}", fixture::kEveryField), full), ::testing::IsEmpty());
  EXPECT_THAT(fixture::DifferingFields(Merged(skeleton.c_str(), fixture::kEveryField), full),
              ::testing::IsEmpty());
  EXPECT_THAT(fixture::DifferingFields(Merged(fixture::kEveryField, "{}"), full), ::testing::IsEmpty());
}

TEST(MergeRawConfig, OptionalSections) {
  // Later absent: kept; earlier absent: taken whole; both: field by field.
  RawConfig r = Merged(R"({"glimmora": {"enabled": true, "sql_connection_str": "a"}})", R"({})");
  EXPECT_EQ(r.Glimmora->SQLConnectionString, "a");
  r = Merged(R"({})", R"({"glimmora": {"sql_connection_str": "b"}})");
  EXPECT_EQ(r.Glimmora->SQLConnectionString, "b");
  EXPECT_FALSE(r.Glimmora->Enabled.has_value());
  r = Merged(R"({"glimmora": {"enabled": true, "sql_connection_str": "a"}})", R"({"glimmora": {}})");
  EXPECT_EQ(r.Glimmora->Enabled, true);
  EXPECT_EQ(r.Glimmora->SQLConnectionString, "a");
}

TEST(MergeRawConfig, OptionalBooleansTakeTheLaterValueWheneverGiven) {
  struct Case {
    const char* earlier;
    const char* later;
    std::optional<bool> want;
  };
  const Case cases[] = {
      {R"({"quins": {"enabled": true}})", R"({"quins": {"enabled": false}})", false},
      {R"({"quins": {"enabled": false}})", R"({"quins": {"enabled": true}})", true},
      {R"({"quins": {"enabled": true}})", R"({"quins": {}})", true},
      {R"({"quins": {}})", R"({"quins": {"enabled": false}})", false},
      {R"({"quins": {}})", R"({"quins": {}})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Merged(c.earlier, c.later).Quins->Enabled, c.want) << c.earlier << " + " << c.later;
  }
}

TEST(MergeRawConfig, PlainBooleansAlwaysTakeTheLaterValueWhenBothSectionsExist) {
  RawConfig r = Merged(R"({"tandrel": {"testferro": {"enabled": true}, "updateserver": {"enabled": true}},
                           "multisite": {"enabled": true, "primary": true}})",
                       R"({"tandrel": {"updateserver": {"enabled": true}}, "multisite": {}})");
  EXPECT_FALSE(r.Tandrel->RawTestFerro.Enabled);
  EXPECT_TRUE(r.Tandrel->RawUpdateServer.Enabled);
  EXPECT_FALSE(r.Multisite->Enabled);
  EXPECT_FALSE(r.Multisite->Primary);
  r = Merged(R"({"multisite": {"enabled": true, "primary": true}})", R"({})");
  EXPECT_TRUE(r.Multisite->Enabled);
  EXPECT_TRUE(r.Multisite->Primary);
}

TEST(MergeRawConfig, TextsAndListsAreNeverClearedByEmptyValues) {
  RawConfig r =
      Merged(R"({"cogcenter": {"sql_connection_str": "a", "pell_center_url": ["x"], "tandrel_url": "t"},
                           "sql_connection_string_template": "tmpl", "admin_username": "u"})",
             R"({"cogcenter": {"sql_connection_str": "", "pell_center_url": [], "tandrel_url": "t2"},
                           "sql_connection_string_template": "", "admin_username": "v"})");
  EXPECT_EQ(r.CogCenter->SQLConnectionString, "a");
  EXPECT_THAT(r.CogCenter->PellCenterURLs, testing::ElementsAre("x"));
  EXPECT_EQ(r.CogCenter->TandrelURL, "t2");
  EXPECT_EQ(r.SQLConnStrTemplate, "tmpl");
  EXPECT_EQ(r.AdminUsername, "v");
  r = Merged(R"({"cogcenter": {"pell_center_url": ["x"]}})",
             R"({"cogcenter": {"pell_center_url": ["y", "z"]}})");
  EXPECT_THAT(r.CogCenter->PellCenterURLs, testing::ElementsAre("y", "z"));
}

TEST(MergeRawConfig, OptionalTextsAndNumbers) {
  struct Case {
    const char* earlier;
    const char* later;
    std::optional<std::string> fqdn;
    std::optional<int32_t> port;
  };
  const Case cases[] = {
      // Later absent: earlier kept.
      {R"({"fqdn": "a", "port": 1})", R"({})", "a", 1},
      // Earlier absent: later taken even when empty or zero.
      {R"({})", R"({"fqdn": "", "port": 0})", "", 0},
      // Both present: later only when not empty / non-zero.
      {R"({"fqdn": "a", "port": 1})", R"({"fqdn": "", "port": 0})", "a", 1},
      {R"({"fqdn": "a", "port": 1})", R"({"fqdn": "b", "port": 2})", "b", 2},
      {R"({"fqdn": "", "port": 0})", R"({"fqdn": "b", "port": -3})", "b", -3},
  };
  for (const auto& c : cases) {
    std::string e = std::string(R"({"external_object_storage": )") + c.earlier + "}";
    std::string l = std::string(R"({"external_object_storage": )") + c.later + "}";
    RawConfig r = Merged(e.c_str(), l.c_str());
    EXPECT_EQ(r.ExternalObjectStorage->Fqdn, c.fqdn) << c.earlier << " + " << c.later;
    EXPECT_EQ(r.ExternalObjectStorage->Port, c.port) << c.earlier << " + " << c.later;
  }
}

TEST(MergeRawConfig, NestedSectionsMergeFieldByField) {
  RawConfig r =
      Merged(R"({"platform": {"identity": {"sql_connection_str": "id"}, "audit": {"sql_connection_str": "a"}},
                           "registries": {"docker": {"username": "u", "password": "p"}},
                           "scrivellore": {"datamanager": {"sql_connection_str": "dm"}, "cjkOcr": {"enabled": true}}})",
             R"({"platform": {"audit": {"sql_connection_str": "b"}},
                           "registries": {"docker": {"password": "q"}, "helm": {"username": "h"}},
                           "scrivellore": {"datamanager": {}, "cjkOcr": {}}})");
  EXPECT_EQ(r.Platform->Identity.SQLConnectionString, "id");
  EXPECT_EQ(r.Platform->Audit.SQLConnectionString, "b");
  EXPECT_EQ(r.Registries->Docker->Username, "u");
  EXPECT_EQ(r.Registries->Docker->Password, "q");
  EXPECT_EQ(r.Registries->Helm->Username, "h");
  EXPECT_EQ(r.ScrivelLore->DataManager.SQLConnectionString, "dm");
  EXPECT_EQ(r.ScrivelLore->CjkOcr.Enabled, true);
}

TEST(MergeRawObjectStorageConfig, ProductSettingsOverrideGlobalOnesWithoutChangingEither) {
  RawConfig r = Parse(R"({"external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "a"},
                          "quins": {"external_object_storage": {"fqdn": "b", "bucket_name": ""}}})");
  const RawConfig before = r;
  auto merged = MergeRawObjectStorageConfig(r.ExternalObjectStorage, r.Quins->ExternalObjectStorage);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->Fqdn, "b");
  EXPECT_EQ(merged->Enabled, true);
  EXPECT_EQ(merged->StorageType, "s3");
  merged->BucketName = "filled";
  EXPECT_EQ(r, before);

  // No global section: a copy of the product's section.
  merged = MergeRawObjectStorageConfig(std::nullopt, r.Quins->ExternalObjectStorage);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(*merged, *r.Quins->ExternalObjectStorage);
  // No product section: a copy of the global one.
  merged = MergeRawObjectStorageConfig(r.ExternalObjectStorage, std::nullopt);
  EXPECT_EQ(merged, r.ExternalObjectStorage);
  EXPECT_FALSE(MergeRawObjectStorageConfig(std::nullopt, std::nullopt).has_value());
}

}  // namespace
}  // namespace tarvex::config
