#include "catalog/tandrel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

using fixtures::Config;
using fixtures::Create;

TEST(TandrelCreator, TakesBothSwitchesFromTheMergedSection) {
  struct Case {
    const char* config;
    bool test_ferro, update_server;
  };
  const Case cases[] = {
      {"{}", true, true},  // the base's values
      {R"({"tandrel": {}})", false, false},
      {R"({"tandrel": {"testferro": {"enabled": true}}})", true, false},
      {R"({"tandrel": {"updateserver": {"enabled": true}}})", false, true},
  };
  for (const auto& c : cases) {
    auto created = Create(Config(c.config));
    ASSERT_TRUE(created.errors.empty());
    EXPECT_EQ(created.manifest.Tandrel->EnableTestFerro, c.test_ferro) << c.config;
    EXPECT_EQ(created.manifest.Tandrel->EnableUpdateServer, c.update_server) << c.config;
  }
}

TEST(TandrelWriter, WritesBothSwitchesEvenWhenOff) {
  TandrelHandler handler;
  apis::Manifest m = apis::FromProductList({"tandrel"});
  auto paths = handler.WriteValues(m);
  ASSERT_TRUE(paths.ok());
  ASSERT_EQ(paths->size(), 4u);
  EXPECT_THAT((*paths)[1].Path,
              testing::ElementsAre("global", "userInputs", "tandrel", "sqlConnectionString"));
  EXPECT_EQ((*paths)[1].Value, encoding::Node::String(""));
  EXPECT_THAT((*paths)[2].Path,
              testing::ElementsAre("global", "userInputs", "tandrel", "testferro", "enabled"));
  EXPECT_EQ((*paths)[2].Value, encoding::Node::Bool(false));
  EXPECT_THAT((*paths)[3].Path,
              testing::ElementsAre("global", "userInputs", "tandrel", "updateserver", "enabled"));
  EXPECT_EQ((*paths)[3].Value, encoding::Node::Bool(false));
}

}  // namespace
}  // namespace tarvex::catalog
