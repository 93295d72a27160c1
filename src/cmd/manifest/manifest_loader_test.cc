#include "cmd/manifest/manifest_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/manifest/test_support_test.h"

namespace tarvex::cmd::manifest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using namespace tarvex::cmd::manifest::testing;

class PipelineTest : public ::testing::Test {
 protected:
  // The pipeline over this test's own registry.
  manifestLoaderOptions options() {
    manifestLoaderOptions o = newManifestLoaderOptions();
    o.rawValidatorsGetter = registry_.RawValidatorsGetterFunc();
    o.validatorsGetter = registry_.ValidatorsGetterFunc();
    o.creatorGetter = registry_.CreatorGetterFunc();
    o.updaterGetter = registry_.UpdaterGetterFunc();
    return o;
  }

  void rawValidator(const std::string& name, std::function<util::ErrorList(const config::RawConfig&)> f) {
    ASSERT_TRUE(registry_.RegisterRawValidator(name, std::make_shared<FuncRawValidator>(std::move(f))).ok());
  }
  void creator(const std::string& name,
               std::function<util::Status(const config::RawConfig&, apis::Product&)> f) {
    ASSERT_TRUE(registry_.RegisterCreator(name, std::make_shared<FuncCreator>(std::move(f))).ok());
  }

  extensions::Registry registry_;
  TempDir dir_;
};

TEST_F(PipelineTest, UnloadableConfigurationIsOneErrorNamingThePath) {
  std::string path = dir_.Write("bad.json", "{");
  auto v = options().loadAndValidateManifest(path);
  ASSERT_EQ(v.errors.size(), 1u);
  EXPECT_THAT(v.errors[0].Message(), ::testing::StartsWith("cannot load config from path " + path +
                                                           ": failed to load from file " + path + ": "));
  EXPECT_FALSE(v.manifest.has_value());
  EXPECT_FALSE(v.graph.has_value());
}

TEST_F(PipelineTest, RawValidatorErrorsStopThePipelineBeforeAnyCreatorRuns) {
  int creator_runs = 0;
  rawValidator("a",
               [](const config::RawConfig&) { return util::ErrorList{util::Error::New("first problem")}; });
  rawValidator("b", [](const config::RawConfig&) {
    return util::ErrorList{util::Error::New("second problem"), util::Error::New("third problem")};
  });
  creator("tandrel", [&](const config::RawConfig&, apis::Product&) {
    ++creator_runs;
    return util::Error::New("creator failure");
  });
  auto v = options().loadAndValidateManifest(dir_.Write("c.json", "{}"));
  EXPECT_THAT(Texts(v.errors), UnorderedElementsAre("first problem", "second problem", "third problem"));
  EXPECT_EQ(creator_runs, 0);
  EXPECT_FALSE(v.manifest.has_value());
}

TEST_F(PipelineTest, EveryCreatorRunsAndTheirFailuresAreJoinedInBrackets) {
  std::vector<std::string> ran;
  auto failing = [&](const config::RawConfig&, apis::Product& p) {
    ran.push_back(p.Name());
    return util::Errorf("{} is broken", p.Name());
  };
  creator("tandrel", failing);
  creator("platform", failing);
  creator("quins", failing);  // not enabled: never asked
  auto v = options().loadAndValidateManifest(dir_.Write("c.json", "{}"));
  EXPECT_THAT(ran, ElementsAre("tandrel", "platform"));
  EXPECT_THAT(Texts(v.errors),
              ElementsAre("cannot merge raw config for product tandrel: tandrel is broken",
                          "cannot merge raw config for product platform: platform is broken"));
  auto joined = util::Aggregate(v.errors);
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error().Message(),
            "[cannot merge raw config for product tandrel: tandrel is broken, "
            "cannot merge raw config for product platform: platform is broken]");
}

TEST_F(PipelineTest, CreatorsFillTheirOwnRecordsFromTheConfiguration) {
  creator("tandrel", [](const config::RawConfig& raw, apis::Product& p) {
    auto& t = dynamic_cast<apis::Tandrel&>(p);
    t.SQLConnectionString = raw.SQLConnStrTemplate;
    t.EnableTestFerro = true;
    return util::Ok();
  });
  auto v = options().loadAndValidateManifest(dir_.Write(
      "c.json", R"({"sql_connection_string_template": "Server=db", "pell_center": {"enabled": true}})"));
  ASSERT_THAT(v.errors, IsEmpty());
  ASSERT_TRUE(v.manifest.has_value());
  ASSERT_TRUE(v.manifest->Tandrel.has_value());
  EXPECT_EQ(v.manifest->Tandrel->SQLConnectionString, "Server=db");
  EXPECT_TRUE(v.manifest->Tandrel->EnableTestFerro);
  // No creator: the record stays as created.
  EXPECT_EQ(v.manifest->PellCenter, apis::PellCenter{});
  EXPECT_TRUE(v.manifest->Platform.has_value());
  ASSERT_TRUE(v.graph.has_value());
  EXPECT_EQ(v.graph->Graph.size(), 3u);
}

TEST_F(PipelineTest, DependencyChecksFollowTheEnabledProducts) {
  struct Case {
    std::string config;
    std::vector<std::string> want;
  };
  Case cases[] = {
      {R"({"tandrel": {"enabled": false}})", {}},
      {R"({"tandrel": {"enabled": false}, "fsdrovlings": {"enabled": true}})",
       {"enabled product \"fsdrovlings\" requires product \"tandrel\" to be enabled"}},
      {R"({"task_delving": {"enabled": true}, "scrivellore": {"enabled": true}})",
       {"enabled product \"scrivellore\" requires product \"cogcenter\" to be enabled",
        "enabled product \"task_delving\" requires product \"cogcenter\" to be enabled"}},
  };
  for (const auto& c : cases) {
    auto v = options().loadAndValidateManifest(dir_.Write("c.json", c.config));
    EXPECT_THAT(Texts(v.errors), ::testing::UnorderedElementsAreArray(c.want)) << c.config;
    EXPECT_EQ(v.manifest.has_value(), c.want.empty()) << c.config;
  }
}

TEST_F(PipelineTest, AGraphFileReplacesTheManifestGraphAndIsChecked) {
  auto o = options();
  o.depsLoader = std::make_shared<deps::FileDependencyGraph>(
      dir_.Write("g.json", R"({"graph": [{"name": "platform", "dependencies": []}, {"name": "platform"}]})"));
  auto v = o.loadAndValidateManifest(dir_.Write("c.json", "{}"));
  EXPECT_THAT(Texts(v.errors),
              ElementsAre("cannot load dependency graph: validation for dependency graph failed: "
                          "duplicate application name in dependency graph: platform"));

  o.depsLoader = std::make_shared<deps::FileDependencyGraph>(
      dir_.Write("g.json", R"({"graph": [{"name": "tandrel", "dependencies": ["webhook"]}]})"));
  v = o.loadAndValidateManifest(dir_.Write("c.json", "{}"));
  ASSERT_THAT(v.errors, IsEmpty());
  EXPECT_EQ(v.graph->Graph, (std::vector<deps::DependencyList>{{"tandrel", {"webhook"}}}));
}

TEST_F(PipelineTest, TheManifestGraphStaysTheLoaderForTheRestOfTheRun) {
  auto o = options();
  auto v = o.loadAndValidateManifest(dir_.Write("c.json", "{}"));
  ASSERT_THAT(v.errors, IsEmpty());
  EXPECT_NE(dynamic_cast<deps::DynamicDependencyGraph*>(o.depsLoader.get()), nullptr);
}

TEST_F(PipelineTest, ManifestValidatorErrorsFollowTheGraphErrors) {
  struct Fails : extensions::Validator {
    util::ErrorList Validate(const apis::Manifest&) const override {
      return {util::Error::New("manifest problem")};
    }
  };
  auto o = options();
  o.validatorsGetter = [] {
    return std::vector<std::shared_ptr<const extensions::Validator>>{std::make_shared<Fails>()};
  };
  auto v = o.loadAndValidateManifest(
      dir_.Write("c.json", R"({"tandrel": {"enabled": false}, "glimmora": {"enabled": true}})"));
  EXPECT_THAT(Texts(v.errors),
              ElementsAre("enabled product \"glimmora\" requires product \"tandrel\" to be enabled",
                          "manifest problem"));
}

TEST_F(PipelineTest, UpdatersSeeOnlyProductsPresentOnBothSidesDesiredFirst) {
  std::vector<std::string> seen;
  ASSERT_TRUE(
      registry_
          .RegisterUpdater("cogcenter",
                           std::make_shared<FuncUpdater>([&](const apis::Product& d, const apis::Product& l) {
                             auto& desired = dynamic_cast<const apis::CogCenter&>(d);
                             auto& live = dynamic_cast<const apis::CogCenter&>(l);
                             seen.push_back(desired.SQLConnectionString + ">" + live.SQLConnectionString);
                             return util::ErrorList{util::Error::New("not allowed")};
                           }))
          .ok());
  auto desired = apis::FromProductList({"cogcenter", "tandrel"});
  desired.CogCenter->SQLConnectionString = "desired";
  auto live = apis::FromProductList({"tandrel"});
  EXPECT_THAT(options().validateUpdate(desired, live), IsEmpty());
  EXPECT_THAT(seen, IsEmpty());

  live = apis::FromProductList({"cogcenter"});
  live.CogCenter->SQLConnectionString = "live";
  EXPECT_THAT(Texts(options().validateUpdate(desired, live)), ElementsAre("not allowed"));
  EXPECT_THAT(seen, ElementsAre("desired>live"));
}

TEST(EncodeYAMLManifestTest, AbsentManifestWritesNothingAndAFailedStreamIsAnError) {
  std::ostringstream out;
  EXPECT_TRUE(encodeYAMLManifest(nullptr, out).ok());
  EXPECT_EQ(out.str(), "");

  auto m = apis::FromProductList({"pell_center"});
  EXPECT_TRUE(encodeYAMLManifest(&m, out).ok());
  EXPECT_EQ(out.str(), "PellCenter: {}\n");

  // A list sits one level, two blanks, deeper than its key.
  auto cog = apis::FromProductList({"cogcenter"});
  cog.CogCenter->ExternalConfiguration.emplace().PellCenterURLs = {"https://a", "https://b"};
  std::ostringstream listed;
  EXPECT_TRUE(encodeYAMLManifest(&cog, listed).ok());
  EXPECT_EQ(listed.str(),
            "CogCenter:\n"
            "  ExternalConfiguration:\n"
            "    PellCenterURL:\n"
            "      - https://a\n"
            "      - https://b\n");

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  auto status = encodeYAMLManifest(&m, broken);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message(), "unable to write YAML output: write /dev/stdout: input/output error");
}

}  // namespace
}  // namespace tarvex::cmd::manifest
