#include "catalog/scrivel_lore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

using fixtures::Config;
using fixtures::Create;
using fixtures::Texts;

TEST(ScrivelLoreCreator, ChecksTheDotNetStringBeforeTheODBCString) {
  struct Case {
    const char* config;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {R"({"scrivellore": {"enabled": true}})",
       {"DotNet SQL connection string cannot be empty for product: scrivellore"}},
      {R"({"scrivellore": {"enabled": true, "sql_connection_str": "net"}})",
       {"ODBC SQL connection string cannot be empty for product: scrivellore"}},
      {R"({"scrivellore": {"enabled": true, "datamanager": {"sql_connection_str": "odbc"}}})",
       {"DotNet SQL connection string cannot be empty for product: scrivellore"}},
      {R"({"scrivellore": {"enabled": true}, "sql_connection_string_template": "t",
           "sql_connection_string_template_odbc": "o"})",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Texts(Create(Config(c.config)).errors), c.want) << c.config;
}

TEST(ScrivelLoreCreator, SwitchesCjkOcrOnOnlyWhenEnabledIsTrue) {
  const std::pair<const char*, bool> cases[] = {
      {R"("cjkOcr": {"enabled": true})", true},
      {R"("cjkOcr": {"enabled": false})", false},
      {R"("cjkOcr": {})", false},
      {R"("other": 1)", false},
  };
  for (const auto& [section, want] : cases) {
    auto created = Create(Config(std::string(R"({"scrivellore": {"enabled": true, "sql_connection_str": "n",
        "datamanager": {"sql_connection_str": "o"}, )") +
                                 section + "}}"));
    ASSERT_TRUE(created.errors.empty());
    EXPECT_EQ(created.manifest.ScrivelLore->EnableCjkOcr, want) << section;
  }
}

TEST(ScrivelLoreWriter, WritesTheODBCStringBeforeTheDotNetStringAndCjkOcrOnlyWhenOn) {
  ScrivelLoreHandler handler;
  apis::Manifest m = apis::FromProductList({"scrivellore"});
  m.ScrivelLore->DotNetSQLConnectionString = "net";
  m.ScrivelLore->OdbcSQLConnectionString = "odbc";
  auto paths = handler.WriteValues(m);
  ASSERT_TRUE(paths.ok());
  ASSERT_EQ(paths->size(), 3u);
  EXPECT_THAT((*paths)[1].Path, testing::ElementsAre("global", "userInputs", "scrivellore", "datamanager",
                                                     "sqlConnectionString"));
  EXPECT_EQ((*paths)[1].Value, encoding::Node::String("b2RiYw=="));
  EXPECT_THAT((*paths)[2].Path,
              testing::ElementsAre("global", "userInputs", "scrivellore", "sqlConnectionString"));
  EXPECT_EQ((*paths)[2].Value, encoding::Node::String("bmV0"));

  m.ScrivelLore->EnableCjkOcr = true;
  paths = handler.WriteValues(m);
  ASSERT_EQ(paths->size(), 4u);
  EXPECT_THAT((*paths)[3].Path,
              testing::ElementsAre("global", "userInputs", "scrivellore", "cjkOcr", "enabled"));
  EXPECT_EQ((*paths)[3].Value, encoding::Node::Bool(true));
}

}  // namespace
}  // namespace tarvex::catalog
