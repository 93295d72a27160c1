#include "catalog/platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"
#include "util/base64.h"

namespace tarvex::catalog {
namespace {

using fixtures::Config;
using fixtures::Create;

TEST(PlatformCreator, SubServicesFallBackToThePlatformWideString) {
  auto created =
      Create(Config(R"({"platform": {"sql_connection_str": "wide", "identity": {"sql_connection_str": "own"},
                                   "audit": {"sql_connection_str": ""}}})"));
  ASSERT_TRUE(created.errors.empty());
  const auto& s = created.manifest.Platform->PlatformConnectionStrings;
  EXPECT_EQ(s.Identity, "own");
  for (const auto* other :
       {&s.Audit, &s.Location, &s.MessageBus, &s.OrganizationManagement, &s.ResourceCatalogService}) {
    EXPECT_EQ(*other, "wide");
  }
}

TEST(PlatformCreator, PlatformWideStringComesFromTheTemplate) {
  auto created = Create(Config(R"({"sql_connection_string_template": "db=DB_NAME_PLACEHOLDER",
                                   "platform": {"oms": {"sql_connection_str": "oms"}, "messagebus": {"sql_connection_str": "mb"},
                                                "resourcecatalog": {"sql_connection_str": "rc"}, "location": {"sql_connection_str": "lo"}}})"));
  ASSERT_TRUE(created.errors.empty());
  const auto& s = created.manifest.Platform->PlatformConnectionStrings;
  EXPECT_EQ(s.Audit, "db=FerroSuite_Platform");
  EXPECT_EQ(s.Identity, "db=FerroSuite_Platform");
  EXPECT_EQ(s.OrganizationManagement, "oms");
  EXPECT_EQ(s.MessageBus, "mb");
  EXPECT_EQ(s.ResourceCatalogService, "rc");
  EXPECT_EQ(s.Location, "lo");
}

TEST(PlatformWriter, WritesOneStringPerSubServiceInListOrderEvenWhenEmpty) {
  PlatformHandler handler;
  apis::Manifest m = apis::FromProductList({"platform"});
  m.Platform->PlatformConnectionStrings.MessageBus = "mb";
  auto paths = handler.WriteValues(m);
  ASSERT_TRUE(paths.ok());
  ASSERT_EQ(paths->size(), 7u);
  EXPECT_THAT((*paths)[0].Path,
              testing::ElementsAre("global", "applications", "apps", "platform", "enabled"));
  const char* keys[] = {"audit", "identity", "location", "messagebus", "oms", "resourcecatalog"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_THAT((*paths)[i + 1].Path,
                testing::ElementsAre("global", "userInputs", keys[i], "sqlConnectionString"));
    EXPECT_EQ((*paths)[i + 1].Value,
              encoding::Node::String(keys[i] == std::string("messagebus") ? util::Base64Encode("mb") : ""));
  }
}

}  // namespace
}  // namespace tarvex::catalog
