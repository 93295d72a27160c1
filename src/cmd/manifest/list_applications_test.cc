#include "cmd/manifest/list_applications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cmd/manifest/manifest.h"
#include "cmd/manifest/test_support_test.h"

namespace tarvex::cmd::manifest {
namespace {

using namespace tarvex::cmd::manifest::testing;

// list-applications over string streams and a registry of its own: the
// commands need no handler to list applications, only a creator where a
// test gives one.
class ListApplicationsTest : public ::testing::Test {
 protected:
  ListApplicationsTest() : options_(cmd::IOStreams{in_, out_, err_}, factory_.factory) {
    options_.loader.rawValidatorsGetter = registry_.RawValidatorsGetterFunc();
    options_.loader.creatorGetter = registry_.CreatorGetterFunc();
    options_.loader.validatorsGetter = registry_.ValidatorsGetterFunc();
  }

  util::Status list(const std::string& config) {
    EXPECT_TRUE(options_.Complete({dir_.Write("c.json", config)}).ok());
    return options_.Run();
  }

  // Stands in for a creator that takes external storage for the Tandrel.
  void tandrelWithExternalStorage() {
    ASSERT_TRUE(registry_
                    .RegisterCreator("tandrel", std::make_shared<FuncCreator>([](const config::RawConfig&,
                                                                                 apis::Product& p) {
                                       dynamic_cast<apis::Tandrel&>(p).ExternalObjectStorage =
                                           apis::ExternalObjectStorage{apis::S3{}, std::nullopt};
                                       return util::Ok();
                                     }))
                    .ok());
  }

  std::istringstream in_;
  std::ostringstream out_, err_;
  TestFactory factory_;
  extensions::Registry registry_;
  listApplicationsOptions options_;
  TempDir dir_;
};

TEST_F(ListApplicationsTest, DefaultProductsListTheirApplicationsSortedUnderAHeader) {
  ASSERT_TRUE(list("{}").ok());
  EXPECT_EQ(out_.str(),
            "APPLICATION\n"
            "csi-driver-smb\n"
            "platform\n"
            "redis-cluster\n"
            "redis-operator\n"
            "rook-ceph-object-store\n"
            "rook-ceph-operator\n"
            "tandrel\n"
            "webhook\n");
}

TEST_F(ListApplicationsTest, NoHeadersLeavesOutTheHeaderLine) {
  options_.noHeaders = true;
  ASSERT_TRUE(list(R"({"tandrel": {"enabled": false}})").ok());
  EXPECT_EQ(out_.str(),
            "platform\n"
            "redis-cluster\n"
            "redis-operator\n"
            "rook-ceph-object-store\n"
            "rook-ceph-operator\n");
}

TEST_F(ListApplicationsTest, ProductsAreListedByApplicationName) {
  options_.noHeaders = true;
  ASSERT_TRUE(
      list(R"({"quins": {"enabled": true}, "ferro_hub": {"enabled": true}, "pell_center": {"enabled": true},
                       "test_warden": {"enabled": true}, "task_delving": {"enabled": true},
                       "cogcenter": {"enabled": true}})")
          .ok());
  std::string out = out_.str();
  for (const std::string app :
       {"bq\n", "ferrohub\n", "pellcenter\n", "testwarden\n", "taskdelving\n", "cogcenter\n", "cogmetering\n",
        "rabbitmq-cluster\n", "rabbitmq-operator\n"}) {
    EXPECT_NE(out.find(app), std::string::npos) << app;
  }
  for (const std::string product : {"quins\n", "ferro_hub\n", "pell_center\n", "task_delving\n"}) {
    EXPECT_EQ(out.find(product), std::string::npos) << product;
  }
}

TEST_F(ListApplicationsTest, ExternalObjectStorageOfTheTandrelDropsTheRookCephApplications) {
  tandrelWithExternalStorage();
  options_.noHeaders = true;
  ASSERT_TRUE(list("{}").ok());
  EXPECT_EQ(out_.str(),
            "csi-driver-smb\n"
            "platform\n"
            "redis-cluster\n"
            "redis-operator\n"
            "tandrel\n"
            "webhook\n");
}

TEST_F(ListApplicationsTest, GraphFileTargetsAreListedOnceButProvidedApplicationsCanRepeat) {
  options_.noHeaders = true;
  options_.filePath = dir_.Write("g.json", R"({"graph": [
      {"name": "tandrel", "dependencies": ["webhook", "cache", "redis-cluster"]},
      {"name": "platform", "dependencies": ["webhook"]}]})");
  ASSERT_TRUE(list("{}").ok());
  EXPECT_EQ(out_.str(),
            "platform\n"
            "redis-cluster\n"
            "redis-cluster\n"
            "redis-operator\n"
            "tandrel\n"
            "webhook\n");
}

TEST_F(ListApplicationsTest, PipelineErrorsPrintNothing) {
  auto status = list(
      R"({"tandrel": {"enabled": false}, "fsdrovlings": {"enabled": true}, "glimmora": {"enabled": true}})");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message(),
            "[enabled product \"fsdrovlings\" requires product \"tandrel\" to be enabled, "
            "enabled product \"glimmora\" requires product \"tandrel\" to be enabled]");
  EXPECT_EQ(out_.str(), "");
}

// The examples shipped beside the sources.
std::string examplePath(const std::string& name) { return tarvex::testing::SourcePath("examples/" + name); }

TEST_F(ListApplicationsTest, ExampleConfigurationPassesWithAndWithoutTheExampleGraph) {
  options_.noHeaders = true;
  for (bool with_graph : {false, true}) {
    out_.str("");
    options_.loader.depsLoader.reset();
    options_.filePath = with_graph ? examplePath("dependencies.json") : "";
    ASSERT_TRUE(options_.Complete({examplePath("cluster_config.json")}).ok());
    auto status = options_.Run();
    ASSERT_TRUE(status.ok()) << status.error().Message();
    std::string out = out_.str();
    for (const std::string app :
         {"bq\n", "cogcenter\n", "cogmetering\n", "csi-driver-smb\n", "ferrohub\n", "pellcenter\n",
          "platform\n", "rabbitmq-cluster\n", "rabbitmq-operator\n", "redis-cluster\n", "redis-operator\n",
          "scrivellore\n", "tallyservice\n", "tandrel\n", "taskdelving\n", "webhook\n"}) {
      EXPECT_NE(out.find(app), std::string::npos) << app << " with graph " << with_graph;
    }
    EXPECT_EQ(out.find("glimmora"), std::string::npos);
  }
}

TEST_F(ListApplicationsTest, JSONAndYAMLListTheSameNamesForScripts) {
  ASSERT_TRUE(options_.output.Set("json").ok());
  ASSERT_TRUE(list("{}").ok());
  EXPECT_EQ(out_.str(),
            "{\n    \"applications\": [\n        \"csi-driver-smb\",\n        \"platform\",\n"
            "        \"redis-cluster\",\n        \"redis-operator\",\n        \"rook-ceph-object-store\",\n"
            "        \"rook-ceph-operator\",\n        \"tandrel\",\n        \"webhook\"\n    ]\n}\n");
  out_.str("");
  ASSERT_TRUE(options_.output.Set("yaml").ok());
  // --no-headers is about the table only.
  options_.noHeaders = true;
  ASSERT_TRUE(list("{}").ok());
  EXPECT_EQ(out_.str(),
            "applications:\n- csi-driver-smb\n- platform\n- redis-cluster\n- redis-operator\n"
            "- rook-ceph-object-store\n- rook-ceph-operator\n- tandrel\n- webhook\n");
  EXPECT_EQ(options_.output.Set("xml").error().Message(), "output needs to be one of [table,json,yaml]");
}

}  // namespace
}  // namespace tarvex::cmd::manifest
