#include "config/file_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "support/files.h"

namespace tarvex::config {
namespace {

class FileConfigTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) { return dir_.Write(name, content); }

  util::Result<RawConfig> Load(const std::string& config_file, const std::string& defaults_file = "") {
    FileConfig loader;
    return loader.GetConfig({WithDefaultsFile(defaults_file), WithConfigFile(config_file)});
  }

  tarvex::testing::TempDir dir_;
};

TEST_F(FileConfigTest, NoFileGivesTheBaseWithTandrelAndPlatformEnabled) {
  auto raw = Load("");
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, NewBaseConfig());
  EXPECT_THAT(raw->GetEnabledProducts(), ::testing::ElementsAre("tandrel", "platform"));
  EXPECT_TRUE(raw->Tandrel->RawTestFerro.Enabled);
  EXPECT_TRUE(raw->Tandrel->RawUpdateServer.Enabled);
}

TEST_F(FileConfigTest, FileOfZeroBytesIsNoFileButWhiteSpaceIsInvalid) {
  auto raw = Load(Write("empty.json", ""));
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, NewBaseConfig());

  std::string path = Write("blank.json", " \n ");
  raw = Load(path);
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error().Message(),
            "failed to load from file " + path +
                ": failed to unmarshall data: syntax error at line 2, column 2: unexpected "
                "end of JSON input");
}

TEST_F(FileConfigTest, FileMergesOverTheBase) {
  struct Case {
    const char* content;
    std::vector<std::string> enabled;
    bool test_ferro;
  };
  const Case cases[] = {
      {R"({"tandrel": {"enabled": false}})", {"platform"}, false},
      {R"({"platform": {}})", {"tandrel", "platform"}, true},
      {R"({"tandrel": {"testferro": {"enabled": true}}})", {"tandrel", "platform"}, true},
      {R"({"quins": {"enabled": true}, "glimmora": {}})", {"quins", "tandrel", "platform"}, true},
  };
  for (const auto& c : cases) {
    auto raw = Load(Write("config.json", c.content));
    ASSERT_TRUE(raw.ok()) << raw.error().Message();
    EXPECT_EQ(raw->GetEnabledProducts(), c.enabled) << c.content;
    EXPECT_EQ(raw->Tandrel->RawTestFerro.Enabled, c.test_ferro) << c.content;
  }
  // A tandrel section without "updateserver" switches the plain flag off.
  auto raw = Load(Write("config.json", R"({"tandrel": {"sql_connection_str": "x"}})"));
  ASSERT_TRUE(raw.ok());
  EXPECT_FALSE(raw->Tandrel->RawUpdateServer.Enabled);
  EXPECT_EQ(raw->Tandrel->Enabled, true);
}

TEST_F(FileConfigTest, ConfigFileWinsOverDefaultsFileWhereTheRulesLetIt) {
  std::string defaults = Write("defaults.json", R"({"glimmora": {"enabled": true, "sql_connection_str": "d"},
                                                     "sql_connection_string_template": "tmpl"})");
  std::string config = Write("config.json", R"({"glimmora": {"enabled": false, "sql_connection_str": ""}})");
  auto raw = Load(config, defaults);
  ASSERT_TRUE(raw.ok()) << raw.error().Message();
  EXPECT_EQ(raw->Glimmora->Enabled, false);
  EXPECT_EQ(raw->Glimmora->SQLConnectionString, "d");
  EXPECT_EQ(raw->SQLConnStrTemplate, "tmpl");
}

TEST_F(FileConfigTest, UnreadableFileFailsWithThePath) {
  std::string missing = dir_.Path("missing.json");
  auto raw = Load(missing);
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error().Message(), "failed to load from file " + missing + ": failed to read from file " +
                                       missing + ": open " + missing + ": no such file or directory");
  raw = Load(dir_.path());  // a directory
  ASSERT_FALSE(raw.ok());
  EXPECT_THAT(raw.error().Message(), ::testing::HasSubstr("failed to read from file"));
}

TEST_F(FileConfigTest, UnknownKeysOfEachFileAreWarnedOfWithThePathAsGiven) {
  std::string defaults = Write("defaults.json", R"({"tandrel": {"sql_conection_string": "x"}})");
  std::string config =
      Write("config.json", R"({"tandrl": {"enabled": true}, "glimmora": {"enabled": true}})");
  std::ostringstream warnings;
  FileConfig loader;
  auto raw = loader.GetConfig({WithDefaultsFile(defaults), WithConfigFile(config), WithWarnings(warnings)});
  ASSERT_TRUE(raw.ok()) << raw.error().Message();
  EXPECT_EQ(warnings.str(), "Warning: unknown field \"tandrel.sql_conection_string\" in " + defaults +
                                "\n"
                                "Warning: unknown field \"tandrl\" in " +
                                config + "\n");
  // The unknown keys change nothing: the same record as without the warnings.
  EXPECT_EQ(*raw, *Load(config, defaults));
  EXPECT_EQ(raw->GetEnabledProducts(), std::vector<std::string>({"glimmora", "tandrel", "platform"}));
}

TEST_F(FileConfigTest, LoadingStopsAtTheFirstFailingFile) {
  std::string defaults = Write("defaults.json", R"({"tandrel": {"enabled": 1}})");
  auto raw = Load(Write("config.json", "{}"), defaults);
  ASSERT_FALSE(raw.ok());
  EXPECT_THAT(
      raw.error().Message(),
      ::testing::HasSubstr("defaults.json: failed to unmarshall data: cannot decode number into field "
                           "tandrel.enabled of type bool"));
}

TEST_F(FileConfigTest, EveryCallReadsTheFilesAgain) {
  std::string path = Write("config.json", R"({"quins": {"enabled": true}})");
  FileConfig loader;
  loader.SetConfigFile(path);
  auto first = loader.GetConfig({});
  ASSERT_TRUE(first.ok());
  Write("config.json", R"({"quins": {"enabled": false}})");
  auto second = loader.GetConfig({});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->Quins->Enabled, true);
  EXPECT_EQ(second->Quins->Enabled, false);
}

}  // namespace
}  // namespace tarvex::config
