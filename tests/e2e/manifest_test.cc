// The manifest commands that need no cluster, as a user runs them: the built
// binary over configuration files, its streams and exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_binary.h"

namespace tarvex {
namespace {

using ::testing::HasSubstr;
using testing::RunOptions;
using testing::RunTarvex;
using ::testing::StartsWith;
using testing::TempDir;

std::string example(const std::string& name) { return testing::SourcePath("examples/" + name); }

// No kubeconfig anywhere: these commands must not look for one.
RunOptions noCluster() {
  RunOptions o;
  o.env["KUBECONFIG"] = "/nonexistent/kubeconfig";
  o.env["HOME"] = "/nonexistent";
  return o;
}

TEST(ManifestRenderTest, PrintsTheExampleManifestInEachFormat) {
  auto yaml = RunTarvex({"manifest", "render", example("cluster_config.json")}, noCluster());
  ASSERT_EQ(yaml.status, 0) << yaml.err;
  EXPECT_EQ(yaml.err, "");
  EXPECT_THAT(yaml.out, StartsWith("CogCenter:\n  SQLConnectionString: jdbc:sqlserver://"));
  EXPECT_THAT(yaml.out, HasSubstr("\nScrivelLore:\n  CjkOcr: true\n"));
  EXPECT_THAT(yaml.out, HasSubstr("      BucketName: prod-tarvex-fs-sl-eu\n"));

  auto json = RunTarvex({"manifest", "render", example("cluster_config.json"), "-o", "json"}, noCluster());
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_THAT(json.out,
              StartsWith("{\n    \"CogCenter\": {\n        \"SQLConnectionString\": \"jdbc:sqlserver://"));
  EXPECT_THAT(json.out, HasSubstr("\"EnableCjkOcr\": true"));
  ASSERT_GE(json.out.size(), 2u);
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");

  auto values = RunTarvex({"manifest", "render", example("cluster_config.json"), "--output=values",
                           "--dependencies", example("dependencies.json")},
                          noCluster());
  ASSERT_EQ(values.status, 0) << values.err;
  EXPECT_THAT(values.out,
              StartsWith("global:\n  applications:\n    apps:\n      bq:\n        enabled: true\n"));
}

TEST(ManifestRenderTest, UnknownKeysAreWarnedOfOnTheErrorStreamAndChangeNothingElse) {
  TempDir dir;
  const std::string plain = dir.Write("plain.json", R"({"glimmora": {"enabled": true}, "tandrel": {}})");
  const std::string typo =
      dir.Write("typo.json", R"({"glimmora": {"enabled": true}, "tandrl": {"enabled": false},
                                  "tandrel": {"sql_conection_string": "x"}})");
  const std::string warnings = "Warning: unknown field \"tandrl\" in " + typo +
                               "\nWarning: unknown field \"tandrel.sql_conection_string\" in " + typo + "\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"manifest", "render"},
                                               {"manifest", "render", "-o", "json"},
                                               {"manifest", "list-applications"}}) {
    auto want = args;
    want.push_back(plain);
    auto got = args;
    got.push_back(typo);
    auto expected = RunTarvex(want, noCluster());
    auto r = RunTarvex(got, noCluster());
    const std::string label = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, expected.status) << label;
    EXPECT_EQ(r.out, expected.out) << label;
    EXPECT_EQ(r.err, warnings) << label;
  }
}

TEST(ManifestRenderTest, TheExampleConfigurationHasNoUnknownKeys) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"manifest", "render", example("cluster_config.json")},
        {"manifest", "list-applications", example("cluster_config.json"), "--dependencies",
         example("dependencies.json")}}) {
    auto r = RunTarvex(args, noCluster());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << ::testing::PrintToString(args);
  }
}

TEST(ManifestRenderTest, AnUnknownFormatIsRefusedBeforeTheFileIsRead) {
  auto r = RunTarvex({"manifest", "render", "/nonexistent/config.json", "-o", "xml"}, noCluster());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("output needs to be one of [json,yaml,values]"));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("/nonexistent/config.json")));
}

TEST(ManifestRenderTest, PipelineErrorsAreOneLineWithNothingOnStandardOutput) {
  TempDir dir;
  std::string path = dir.Write("c.json", R"({"tandrel": {"enabled": false}, "fsdrovlings": {"enabled": true},
                              "glimmora": {"enabled": true}})");
  for (const std::string command : {"render", "list-applications"}) {
    auto r = RunTarvex({"manifest", command, path}, noCluster());
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err,
              "Error: [enabled product \"fsdrovlings\" requires product \"tandrel\" to be enabled, "
              "enabled product \"glimmora\" requires product \"tandrel\" to be enabled]\n")
        << command;
  }
  auto missing = RunTarvex({"manifest", "render", dir.path() + "/none.json"}, noCluster());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_THAT(missing.err, StartsWith("Error: cannot load config from path " + dir.path() + "/none.json: "));
}

TEST(ManifestListApplicationsTest, DefaultProductsListEightApplications) {
  TempDir dir;
  std::string path = dir.Write("c.json", "{}");
  auto r = RunTarvex({"manifest", "list-applications", path}, noCluster());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string names =
      "csi-driver-smb\nplatform\nredis-cluster\nredis-operator\nrook-ceph-object-store\nrook-ceph-operator\n"
      "tandrel\nwebhook\n";
  EXPECT_EQ(r.out, "APPLICATION\n" + names);

  auto bare = RunTarvex({"manifest", "list-applications", "--no-headers", path}, noCluster());
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.out, names);
}

TEST(ManifestListApplicationsTest, ExternalStorageAndApplicationNamesShowInTheList) {
  TempDir dir;
  std::string path = dir.Write("c.json", R"({"quins": {"enabled": true},
      "tandrel": {"external_object_storage": {"enabled": true, "storage_type": "s3"}}})");
  auto r = RunTarvex({"manifest", "list-applications", "--no-headers", path}, noCluster());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "bq\ncsi-driver-smb\nplatform\nredis-cluster\nredis-operator\ntandrel\nwebhook\n");
}

// What the binary prints must read back as printed in a strict YAML 1.1
// reader: texts that look like booleans, numbers, null or dates stay texts.
TEST(ManifestRenderTest, YamlOutputReadsBackWithPython) {
  TempDir dir;
  std::string config = dir.Write("c.json", R"({
      "sql_connection_string_template": "yes", "sql_connection_string_template_odbc": "~",
      "ferro_hub": {"enabled": true, "sql_connection_str": "2001-12-14"},
      "glimmora": {"enabled": true, "sql_connection_str": "1e3"},
      "platform": {"identity": {"sql_connection_str": "null"}, "audit": {"sql_connection_str": "0x1F"}},
      "tandrel": {"sql_connection_str": "off", "updateserver": {"enabled": true}}})");
  auto yaml = RunTarvex({"manifest", "render", config}, noCluster());
  ASSERT_EQ(yaml.status, 0) << yaml.err;
  auto values = RunTarvex({"manifest", "render", config, "-o", "values"}, noCluster());
  ASSERT_EQ(values.status, 0) << values.err;
  std::string script = dir.Write("check.py", R"(import base64, sys, yaml
m = yaml.safe_load(open(sys.argv[1]))
v = yaml.safe_load(open(sys.argv[2]))
assert m["FerroHub"]["SQLConnectionString"] == "2001-12-14", m
assert m["Glimmora"]["sqlconnectionstring"] == "1e3", m
assert m["Platform"]["SQLConnectionStrings"]["Identity"] == "null", m
assert m["Platform"]["SQLConnectionStrings"]["Audit"] == "0x1F", m
assert m["Platform"]["SQLConnectionStrings"]["Location"] == "yes", m
assert m["Tandrel"]["SQLConnectionString"] == "off", m
assert m["Tandrel"]["EnableUpdateServer"] is True, m
assert "EnableTestFerro" not in m["Tandrel"], m
ui = v["global"]["userInputs"]
assert base64.b64decode(ui["ferrohub"]["sqlConnectionString"]) == b"2001-12-14", ui
assert v["global"]["applications"]["apps"]["tandrel"]["enabled"] is True, v
)");
  auto check = testing::Run("/usr/bin/python3",
                            {script, dir.Write("m.yaml", yaml.out), dir.Write("v.yaml", values.out)});
  EXPECT_EQ(check.status, 0) << check.err << yaml.out << values.out;
}

}  // namespace
}  // namespace tarvex
