#include "cmd/manifest/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "apis/manifest_encoding.h"
#include "catalog/register.h"
#include "cmd/manifest/manifest.h"
#include "cmd/manifest/test_support_test.h"
#include "cmd/manifest/values_tree.h"
#include "cmd/manifest/yaml_readback_test.h"
#include "support/run_command.h"

namespace tarvex::cmd::manifest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace tarvex::cmd::manifest::testing;

using Run = tarvex::testing::CommandRun;

// Runs "tarvexctl manifest ..." in this process over the process's
// registries.
Run runManifest(const cli::Args& args) {
  TestFactory tf;
  cli::Args full = {"manifest"};
  full.insert(full.end(), args.begin(), args.end());
  return tarvex::testing::RunCommand(NewManifestCommand, tf.factory, full, {.silenceUsage = true});
}

std::string message(const util::Status& s) { return s.ok() ? "ok" : s.error().Message(); }

TEST(RenderCommandTest, RefusesAnUnknownOutputFormatBeforeReadingAnything) {
  TempDir dir;
  // The path does not exist: a load attempt would report it.
  auto r = runManifest({"render", dir.Path("missing.json"), "-o", "xml"});
  ASSERT_FALSE(r.status.ok());
  EXPECT_THAT(message(r.status), HasSubstr("output needs to be one of [json,yaml,values]"));
  EXPECT_THAT(message(r.status), ::testing::Not(HasSubstr("missing.json")));
  EXPECT_EQ(r.out, "");
  for (const std::string bad : {"JSON", "Yaml", "", "values "}) {
    EXPECT_EQ(message(runManifest({"render", dir.Path("missing.json"), "--output=" + bad}).status),
              "invalid argument \"" + bad +
                  "\" for \"-o, --output\" flag: output needs to be one of [json,yaml,values]")
        << bad;
  }
}

TEST(RenderCommandTest, BothCommandsNeedExactlyOnePath) {
  TempDir dir;
  const std::string a = dir.Write("a.json", "{}");
  const std::string b = dir.Write("b.json", "{}");
  struct Case {
    cli::Args args;
    std::string error;
  } cases[] = {
      {{"render"}, "accepts 1 arg(s), received 0"},
      {{"render", a, b}, "accepts 1 arg(s), received 2"},
      {{"list-applications"}, "accepts 1 arg(s), received 0"},
      {{"list-applications", a, b}, "accepts 1 arg(s), received 2"},
  };
  for (const auto& c : cases) {
    auto r = runManifest(c.args);
    EXPECT_EQ(message(r.status), c.error) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
  }
}

TEST(RenderCommandTest, PipelineErrorsPrintNothingOnTheOutput) {
  TempDir dir;
  std::string path = dir.Write("c.json", R"({"tandrel": {"enabled": false}, "glimmora": {"enabled": true}})");
  for (const std::string format : {"yaml", "json", "values"}) {
    auto r = runManifest({"render", path, "-o", format});
    EXPECT_EQ(message(r.status), "enabled product \"glimmora\" requires product \"tandrel\" to be enabled");
    EXPECT_EQ(r.out, "") << format;
    EXPECT_THAT(r.err, HasSubstr("Error: enabled product \"glimmora\"")) << format;
  }
  auto missing = runManifest({"render", dir.Path("none.json")});
  EXPECT_THAT(message(missing.status),
              StartsWith("cannot load config from path " + dir.Path("none.json") + ": "));
  EXPECT_EQ(missing.out, "");
}

TEST(RenderCommandTest, PrintsTheManifestAsYamlByDefaultAndAsJsonOnRequest) {
  TempDir dir;
  std::string path =
      dir.Write("c.json", R"({"pell_center": {"enabled": true}, "glimmora": {"enabled": true}})");
  auto yaml = runManifest({"render", path});
  ASSERT_TRUE(yaml.status.ok()) << message(yaml.status);
  EXPECT_THAT(yaml.out, StartsWith("PellCenter: {}\nGlimmora:\n  sqlconnectionstring: \"\"\n"));
  EXPECT_THAT(yaml.out, HasSubstr("\nTandrel:"));
  EXPECT_THAT(yaml.out, HasSubstr("\nPlatform:"));

  auto json = runManifest({"render", path, "-o", "json"});
  ASSERT_TRUE(json.status.ok()) << message(json.status);
  EXPECT_THAT(
      json.out,
      StartsWith("{\n    \"PellCenter\": {},\n    \"Glimmora\": {\n        \"SQLConnectionString\": \"\"\n"));
  EXPECT_EQ(json.out.back(), '\n');
}

// The render options of a command over string streams, with a creator that
// puts the given text into the Tandrel record.
class RenderOptionsTest : public ::testing::Test {
 protected:
  RenderOptionsTest() : options_(cmd::IOStreams{in_, out_, err_}, factory_.factory) {
    options_.loader.rawValidatorsGetter = registry_.RawValidatorsGetterFunc();
    options_.loader.creatorGetter = registry_.CreatorGetterFunc();
    options_.loader.validatorsGetter = registry_.ValidatorsGetterFunc();
    options_.loader.writersGetter = registry_.WritersGetterFunc();
  }

  void tandrelConnectionString(std::string text) {
    ASSERT_TRUE(registry_
                    .RegisterCreator("tandrel", std::make_shared<FuncCreator>([text](const config::RawConfig&,
                                                                                     apis::Product& p) {
                                       dynamic_cast<apis::Tandrel&>(p).SQLConnectionString = text;
                                       return util::Ok();
                                     }))
                    .ok());
  }
  void writer(const std::string& name, std::vector<extensions::ValuePath> paths) {
    ASSERT_TRUE(registry_
                    .RegisterValuesWriter(name, std::make_shared<FuncWriter>([paths](const apis::Manifest&) {
                                            return util::Result<std::vector<extensions::ValuePath>>(paths);
                                          }))
                    .ok());
  }
  util::Status render(const std::string& format, const std::string& config = "{}") {
    EXPECT_TRUE(options_.output.Set(format).ok());
    EXPECT_TRUE(options_.Complete({dir_.Write("c.json", config)}).ok());
    return options_.Run();
  }

  std::istringstream in_;
  std::ostringstream out_, err_;
  TestFactory factory_;
  extensions::Registry registry_;
  renderManifestOptions options_;
  TempDir dir_;
};

TEST_F(RenderOptionsTest, JsonIsIndentedByFourAndEscapesMarkupCharacters) {
  tandrelConnectionString("a<b>&c");
  ASSERT_TRUE(render("json").ok());
  EXPECT_EQ(out_.str(),
            "{\n"
            "    \"Tandrel\": {\n"
            "        \"SQLConnectionString\": \"a\\u003cb\\u003e\\u0026c\"\n"
            "    },\n"
            "    \"Platform\": {\n"
            "        \"SQLConnectionStrings\": {}\n"
            "    }\n"
            "}\n");
}

TEST_F(RenderOptionsTest, ValuesOfAllWritersAreMergedIntoOneSortedTree) {
  using encoding::Node;
  writer("b", {{Node::Bool(true), {"global", "applications", "apps", "tandrel", "enabled"}},
               {Node::String("dGV4dA=="), {"global", "userInputs", "tandrel", "sqlConnectionString"}}});
  writer("a", {{Node::Bool(false), {"global", "applications", "apps", "platform", "enabled"}},
               {Node::String("x"), {"app10"}},
               {Node::String("y2"), {"app9"}}});
  ASSERT_TRUE(render("values").ok());
  EXPECT_EQ(out_.str(),
            "app9: y2\n"
            "app10: x\n"
            "global:\n"
            "  applications:\n"
            "    apps:\n"
            "      platform:\n"
            "        enabled: false\n"
            "      tandrel:\n"
            "        enabled: true\n"
            "  userInputs:\n"
            "    tandrel:\n"
            "      sqlConnectionString: dGV4dA==\n");
}

TEST_F(RenderOptionsTest, NoValuesPrintNothingAndAFailingWriterPrintsNothingEither) {
  writer("empty", {});
  ASSERT_TRUE(render("values").ok());
  EXPECT_EQ(out_.str(), "");

  writer("good", {{encoding::Node::Bool(true), {"a"}}});
  ASSERT_TRUE(registry_
                  .RegisterValuesWriter("zbad", std::make_shared<FuncWriter>([](const apis::Manifest&) {
                                          return util::Result<std::vector<extensions::ValuePath>>(
                                              util::Error::New("no values for you"));
                                        }))
                  .ok());
  auto status = render("values");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message(), "cannot write values from manifest: no values for you");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(RenderOptionsTest, AGraphFileGivenByFlagIsUsed) {
  options_.filePath = dir_.Write("g.json", R"({"graph": [{"name": "tandrel", "dependencies": ["nope"]}]})");
  auto status = render("yaml");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message(),
            "cannot load dependency graph: validation for dependency graph failed: "
            "dependency not found in the provider set: nope");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(RenderOptionsTest, ValuesThatLookLikeOtherTypesReadBackAsTexts) {
  using encoding::Node;
  std::vector<extensions::ValuePath> paths;
  Node want = Node::Mapping();
  const auto& texts = TrickyTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string key = "k" + std::to_string(i);
    paths.push_back({Node::String(texts[i]), {"global", "userInputs", key}});
  }
  paths.push_back({Node::Bool(true), {"global", "applications", "apps", "tandrel", "enabled"}});
  paths.push_back({Node::Bool(false), {"global", "applications", "apps", "platform", "enabled"}});
  writer("tricky", paths);
  ASSERT_TRUE(render("values").ok());
  ExpectReadsBack(out_.str(), buildValuesTree(paths));
}

TEST_F(RenderOptionsTest, ManifestTextsThatLookLikeOtherTypesReadBackAsTexts) {
  const auto& texts = TrickyTexts();
  const auto& subs = apis::GetAllPlatformSubcharts();
  size_t offset = 0;
  ASSERT_TRUE(registry_
                  .RegisterCreator("platform", std::make_shared<FuncCreator>([&](const config::RawConfig&,
                                                                                 apis::Product& p) {
                                     auto& platform = dynamic_cast<apis::Platform&>(p);
                                     for (size_t k = 0; k < subs.size(); ++k) {
                                       platform.PlatformConnectionStrings.SetConnectionForSubChart(
                                           subs[k], texts[(offset + k) % texts.size()]);
                                     }
                                     return util::Ok();
                                   }))
                  .ok());
  std::vector<std::pair<std::string, encoding::Node>> docs;
  for (offset = 0; offset < texts.size(); offset += subs.size()) {
    auto loaded = options_.loader.loadAndValidateManifest(dir_.Write("c.json", "{}"));
    ASSERT_TRUE(loaded.errors.empty());
    out_.str("");
    ASSERT_TRUE(render("yaml").ok());
    docs.emplace_back(out_.str(), apis::ManifestToYAMLNode(*loaded.manifest));
  }
  ExpectReadsBack(docs);
}

TEST_F(RenderOptionsTest, DefaultsAloneRenderTandrelAndPlatformFilledByTheirCreators) {
  ASSERT_TRUE(catalog::RegisterHandlers(registry_).ok());
  ASSERT_TRUE(
      render("yaml", R"({"sql_connection_string_template": "Server=db;Database=DB_NAME_PLACEHOLDER"})").ok());
  EXPECT_EQ(out_.str(),
            "Tandrel:\n"
            "  EnableTestFerro: true\n"
            "  EnableUpdateServer: true\n"
            "  SQLConnectionString: Server=db;Database=FerroSuite_Tandrel\n"
            "Platform:\n"
            "  SQLConnectionStrings:\n"
            "    Audit: Server=db;Database=FerroSuite_Platform\n"
            "    Identity: Server=db;Database=FerroSuite_Platform\n"
            "    Location: Server=db;Database=FerroSuite_Platform\n"
            "    MessageBus: Server=db;Database=FerroSuite_Platform\n"
            "    OrganizationManagement: Server=db;Database=FerroSuite_Platform\n"
            "    ResourceCatalogService: Server=db;Database=FerroSuite_Platform\n");
}

// The catalogue's own records and values, with connection strings and
// storage settings that a YAML reader could take for other types.
TEST_F(RenderOptionsTest, CatalogueOutputWithTrickyTextsReadsBackInEveryFormat) {
  ASSERT_TRUE(catalog::RegisterHandlers(registry_).ok());
  const std::string config = R"({
    "sql_connection_string_template": "yes",
    "sql_connection_string_template_jdbc": "2001-12-14",
    "sql_connection_string_template_odbc": "~",
    "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "1e3", "region": "null",
                                "access_key": "0x1F", "secret_key": "on", "port": 0},
    "cogcenter": {"enabled": true, "sql_connection_str": "true", "tandrel_url": "https://t.example/",
                  "identity_server_url": "https://id.example", "metering_api_key": "190:20:30",
                  "tandrel_cert_file_path": "/certs/t.pem", "identity_cert_file_path": "/certs/i.pem",
                  "pell_center_url": ["no", "1.5"]},
    "ferro_hub": {"enabled": true, "sql_connection_str": "012"},
    "glimmora": {"enabled": true, "sql_connection_str": ""},
    "scrivellore": {"enabled": true, "cjkOcr": {"enabled": true},
                    "external_object_storage": {"storage_type": "azure", "account_name": "Off",
                                                "bucket_name": "- x", "use_managed_identity": true}},
    "pell_center": {"enabled": true},
    "quilleryweb": {"enabled": true},
    "platform": {"identity": {"sql_connection_str": "#c"}}
  })";
  auto loaded = options_.loader.loadAndValidateManifest(dir_.Write("c.json", config));
  ASSERT_TRUE(loaded.errors.empty()) << util::Aggregate(loaded.errors).error().Message();

  std::vector<extensions::ValuePath> paths;
  for (const auto& w : registry_.GetValuesWriters()) {
    auto written = w->WriteValues(*loaded.manifest);
    ASSERT_TRUE(written.ok());
    paths.insert(paths.end(), written->begin(), written->end());
  }

  ASSERT_TRUE(render("yaml", config).ok());
  std::string yaml = out_.str();
  out_.str("");
  ASSERT_TRUE(render("values", config).ok());
  std::string values = out_.str();
  EXPECT_THAT(yaml, HasSubstr("SQLConnectionString: \"true\"\n"));
  ExpectReadsBack({{yaml, apis::ManifestToYAMLNode(*loaded.manifest)}, {values, buildValuesTree(paths)}});

  // JSON is also YAML: the same reader must see the JSON form's texts.
  out_.str("");
  ASSERT_TRUE(render("json", config).ok());
  ExpectReadsBack(out_.str(), apis::ManifestToJSONNode(*loaded.manifest));
}

}  // namespace
}  // namespace tarvex::cmd::manifest
