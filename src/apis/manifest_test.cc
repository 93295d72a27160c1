#include "apis/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::apis {
namespace {

using testing::ElementsAre;

TEST(FromProductList, CreatesEmptyRecordsForExactProductNamesOnly) {
  Manifest m = FromProductList({"Tandrel", "webhook", "quins", ""});
  EXPECT_THAT(m.GetProductList(), ElementsAre("quins"));
  EXPECT_TRUE(FromProductList({}).GetProductList().empty());

  m = FromProductList({"tandrel", "tandrel"});
  EXPECT_THAT(m.GetProductList(), ElementsAre("tandrel"));
  EXPECT_EQ(*m.Tandrel, apis::Tandrel{});
}

TEST(FromRawConfig, FollowsTheEnabledProducts) {
  config::RawConfig raw;
  raw.Platform.emplace().Enabled = true;
  raw.TestWarden.emplace().Enabled = true;
  raw.CogCenter.emplace().Enabled = false;
  EXPECT_THAT(FromRawConfig(raw).GetProductList(), ElementsAre("platform", "test_warden"));
}

TEST(Manifest, ListsEveryProductInProductOrder) {
  Manifest m = FromProductList({"test_warden", "task_delving", "quilleryweb", "processdelving", "platform",
                                "tandrel", "glimmora", "scrivellore", "tallyservice", "ferro_ops",
                                "ferro_hub", "fsdrovlings", "quins", "pell_center", "cogcenter"});
  std::vector<std::string> want = {"cogcenter",   "pell_center",  "quins",        "fsdrovlings",
                                   "ferro_hub",   "ferro_ops",    "tallyservice", "scrivellore",
                                   "glimmora",    "tandrel",      "platform",     "processdelving",
                                   "quilleryweb", "task_delving", "test_warden"};
  EXPECT_EQ(m.GetProductList(), want);
  std::vector<std::string> names;
  for (const Product* p : std::as_const(m).GetProducts()) names.push_back(p->Name());
  EXPECT_EQ(names, want);
}

TEST(GetProduct, AbsentIsNoErrorButUnknownNamesAre) {
  Manifest m;
  auto p = m.GetProduct("platform");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p, nullptr);
  p = m.GetProduct("cogmetering");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Message(), "unknown product name cogmetering");
  // Names are matched exactly: a capitalised name is unknown too.
  p = m.GetProduct("Platform");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Message(), "unknown product name Platform");

  auto enabled = m.IsEnabled("platform");
  ASSERT_TRUE(enabled.ok());
  EXPECT_FALSE(*enabled);
  enabled = m.IsEnabled("webhook");
  ASSERT_FALSE(enabled.ok());
  EXPECT_EQ(enabled.error().Message(), "unknown product name webhook");
  EXPECT_FALSE(m.IsEnabledOrDie("platform"));
}

TEST(GetProduct, HandsOutTheRecordForWritingInPlace) {
  Manifest m = FromProductList({"glimmora"});
  auto p = m.GetProduct("glimmora");
  ASSERT_TRUE(p.ok());
  ASSERT_NE(*p, nullptr);
  EXPECT_EQ((*p)->Name(), "glimmora");
  dynamic_cast<Glimmora&>(**p).SQLConnectionString = "written";
  EXPECT_EQ(m.Glimmora->SQLConnectionString, "written");
  EXPECT_TRUE(m.IsEnabledOrDie("glimmora"));
  EXPECT_TRUE(*m.IsEnabled("glimmora"));
}

TEST(ManifestDeathTest, IsEnabledOrDieStopsOnAnUnknownName) {
  Manifest m;
  EXPECT_DEATH(m.IsEnabledOrDie("webhook"), "unknown product name webhook");
}

TEST(HasExternalStorage, CountsOnlyCogCenterScrivelLoreAndTandrel) {
  Manifest m =
      FromProductList({"quins", "platform", "tallyservice", "task_delving", "test_warden", "tandrel"});
  m.Quins->ExternalObjectStorage.emplace();
  m.Platform->ExternalObjectStorage.emplace();
  m.TallyService->ExternalObjectStorage.emplace();
  m.TaskDelving->ExternalObjectStorage.emplace();
  m.TestWarden->ExternalObjectStorage.emplace();
  EXPECT_FALSE(m.HasExternalStorage());
  for (const char* name : {"cogcenter", "scrivellore", "tandrel"}) {
    Manifest one = FromProductList({name});
    EXPECT_FALSE(one.HasExternalStorage());
    if (one.CogCenter) one.CogCenter->ExternalObjectStorage.emplace();
    if (one.ScrivelLore) one.ScrivelLore->ExternalObjectStorage.emplace();
    if (one.Tandrel) one.Tandrel->ExternalObjectStorage.emplace();
    EXPECT_TRUE(one.HasExternalStorage()) << name;
  }
}

TEST(Dependencies, FollowTheProductTable) {
  Manifest m = FromProductList(config::ProductNames());
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"cogcenter", {"object-store", "queue-store", "platform", "tandrel", "cogmetering"}},
      {"pell_center", {"platform", "tandrel", "webhook"}},
      {"quins", {"object-store", "platform", "tandrel", "webhook"}},
      {"fsdrovlings", {"tandrel", "platform"}},
      {"ferro_hub", {"platform"}},
      {"ferro_ops", {"platform"}},
      {"tallyservice", {"platform", "object-store"}},
      {"scrivellore", {"cogcenter", "object-store", "cache", "queue-store"}},
      {"glimmora", {"platform", "tandrel"}},
      {"tandrel", {"platform", "object-store", "cache", "webhook", "smb-driver"}},
      {"platform", {"object-store", "cache"}},
      {"processdelving", {"platform", "object-store", "cache"}},
      {"quilleryweb", {}},
      {"task_delving", {"platform", "cogcenter", "object-store", "cache", "queue-store"}},
      {"test_warden", {"tandrel", "platform"}},
  };
  for (const auto& [name, deps] : cases) {
    auto p = m.GetProduct(name);
    ASSERT_TRUE(p.ok() && *p != nullptr) << name;
    EXPECT_EQ((*p)->Name(), name);
    EXPECT_EQ((*p)->GetDependencies(), deps) << name;
  }
  m.CogCenter->ExternalConfiguration.emplace();
  EXPECT_THAT(m.CogCenter->GetDependencies(), ElementsAre("object-store", "queue-store"));
}

TEST(PlatformConnectionStrings, ReadAndWriteByExactSubChartName) {
  PlatformConnectionStrings s;
  for (const auto& name : GetAllPlatformSubcharts()) s.SetConnectionForSubChart(name, "cs-" + name);
  EXPECT_EQ(s.Audit, "cs-audit");
  EXPECT_EQ(s.Identity, "cs-identity");
  EXPECT_EQ(s.Location, "cs-location");
  EXPECT_EQ(s.MessageBus, "cs-message-bus");
  EXPECT_EQ(s.OrganizationManagement, "cs-organization-management");
  EXPECT_EQ(s.ResourceCatalogService, "cs-resource-catalog-service");
  for (const auto& name : GetAllPlatformSubcharts())
    EXPECT_EQ(s.GetConnectionForSubChart(name), "cs-" + name);

  const PlatformConnectionStrings before = s;
  for (const char* other : {"Audit", "messagebus", "oms", ""}) {
    s.SetConnectionForSubChart(other, "x");
    EXPECT_EQ(s.GetConnectionForSubChart(other), "");
  }
  EXPECT_EQ(s, before);
}

TEST(ProductsEqual, ComparesRecordsDeeply) {
  Manifest a = FromProductList({"cogcenter", "tandrel"});
  Manifest b = a;
  EXPECT_TRUE(ProductsEqual(*a.CogCenter, *b.CogCenter));
  EXPECT_FALSE(ProductsEqual(*a.CogCenter, *b.Tandrel));
  b.CogCenter->ExternalConfiguration.emplace();
  EXPECT_FALSE(ProductsEqual(*a.CogCenter, *b.CogCenter));
  a.CogCenter->ExternalConfiguration.emplace().PellCenterURLs = {"x"};
  EXPECT_FALSE(ProductsEqual(*a.CogCenter, *b.CogCenter));
  b.CogCenter->ExternalConfiguration->PellCenterURLs = {"x"};
  EXPECT_TRUE(ProductsEqual(*a.CogCenter, *b.CogCenter));
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tarvex::apis
