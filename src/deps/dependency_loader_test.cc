#include "deps/dependency_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/product_names.h"
#include "support/files.h"

namespace tarvex::deps {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class FileGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {}

  std::string write(const std::string& content) {
    auto path = (dir_ / "graph.json").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static std::vector<DependencyLoaderOption> checks() {
    std::vector<std::string> allowed = config::ProductNames();
    for (const auto& n : InfrastructureApplications()) allowed.push_back(n);
    for (const auto& n : ProviderRoles()) allowed.push_back(n);
    return {WithUniqueApplicationNames(), WithValidatedDependencies(allowed)};
  }

  tarvex::testing::TempDir temp_;
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(FileGraphTest, DecodesKeysInAnyCaseAndIgnoresUnknownOnes) {
  FileDependencyGraph loader(write(
      R"({"GRAPH": [{"Name": "platform", "DEPENDENCIES": ["object-store", "cache"], "extra": 1},
                    {"name": "tandrel", "dependencies": ["platform", "webhook"]},
                    {"name": "quilleryweb", "dependencies": null}], "other": {"a": []}})"));
  auto graph = loader.GetDependencyGraph(checks());
  ASSERT_TRUE(graph.ok()) << graph.error().Message();
  EXPECT_EQ(*graph, (DependencyGraph{{{"platform", {"object-store", "cache"}},
                                      {"tandrel", {"platform", "webhook"}},
                                      {"quilleryweb", {}}}}));
}

TEST_F(FileGraphTest, EmptyFileIsAnEmptyGraphAndTheWalkReturnsTheStartNames) {
  FileDependencyGraph loader(write(""));
  auto graph = loader.GetDependencyGraph(checks());
  ASSERT_TRUE(graph.ok()) << graph.error().Message();
  EXPECT_THAT(graph->Graph, IsEmpty());
  auto [names, errors] = graph->GetApplicationList({"tandrel", "platform"});
  EXPECT_THAT(names, ElementsAre("tandrel", "platform"));
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(FileGraphTest, FailedOptionsAndUnreadableFilesAreReportedWithTheirContext) {
  struct Case {
    std::string content;
    std::string want;
  };
  Case cases[] = {
      {R"({"graph": [{"name": "platform"}, {"name": "platform", "dependencies": ["cache"]}]})",
       "validation for dependency graph failed: duplicate application name in dependency graph: platform"},
      {R"({"graph": [{"name": "tandrel", "dependencies": ["cache", "Platform"]}]})",
       "validation for dependency graph failed: dependency not found in the provider set: Platform"},
      // Entry names themselves are not tested against the allowed names.
      {R"({"graph": [{"name": "my-app", "dependencies": ["cache"]}]})", ""},
  };
  for (const auto& c : cases) {
    FileDependencyGraph loader(write(c.content));
    auto graph = loader.GetDependencyGraph(checks());
    if (c.want.empty()) {
      EXPECT_TRUE(graph.ok()) << c.content;
    } else {
      ASSERT_FALSE(graph.ok()) << c.content;
      EXPECT_EQ(graph.error().Message(), c.want);
    }
  }
}

TEST_F(FileGraphTest, DecodesAsGoDoesAndNamesThePlaceOfASyntaxError) {
  struct Case {
    std::string content;
    std::string want;  // after "failed to unmarshall data: "; empty when it loads
  };
  std::string deep = std::string(64, '[') + std::string(64, ']');
  Case cases[] = {
      {"{\n  \"graph\": [\n    {\"name\": \"a\",}\n  ]\n}",
       "syntax error at line 3, column 18: invalid character '}' looking for beginning of object key string"},
      {R"({"graph": []} trailing)",
       "syntax error at line 1, column 15: invalid character 't' after top-level value"},
      // Go decodes both occurrences, so the first one's wrong type counts.
      {R"({"graph": [{"name": 3, "name": "a"}]})",
       "cannot unmarshal number into field graph[0].name of type string"},
      {R"({"graph": [], "extra": )" + deep + "}", ""},
  };
  for (const auto& c : cases) {
    std::string path = write(c.content);
    auto graph = FileDependencyGraph(path).GetDependencyGraph(checks());
    if (c.want.empty()) {
      EXPECT_TRUE(graph.ok()) << c.content << ": " << graph.error().Message();
      continue;
    }
    ASSERT_FALSE(graph.ok()) << c.content;
    EXPECT_EQ(graph.error().Message(),
              "failed to load from file " + path + ": failed to unmarshall data: " + c.want);
  }
}

TEST_F(FileGraphTest, BadJsonAndMissingFilesNameTheFile) {
  for (const std::string content : {"   ", "{", R"({"graph": {"name": "a"}})", R"({"graph": [{"name": 3}]})",
                                    R"({"graph": [{"dependencies": "cache"}]})", "[]"}) {
    std::string path = write(content);
    FileDependencyGraph loader(path);
    auto graph = loader.GetDependencyGraph(checks());
    ASSERT_FALSE(graph.ok()) << content;
    EXPECT_THAT(graph.error().Message(),
                StartsWith("failed to load from file " + path + ": failed to unmarshall data: "))
        << content;
  }
  std::string missing = (dir_ / "missing.json").string();
  auto graph = FileDependencyGraph(missing).GetDependencyGraph({});
  ASSERT_FALSE(graph.ok());
  EXPECT_EQ(graph.error().Message(), "failed to load from file " + missing + ": failed to read from file " +
                                         missing + ": open " + missing + ": no such file or directory");
  auto dir = FileDependencyGraph(dir_.string()).GetDependencyGraph({});
  ASSERT_FALSE(dir.ok());
  EXPECT_THAT(dir.error().Message(), HasSubstr("failed to read from file"));
}

TEST(DynamicGraphTest, HoldsOneEntryPerPresentProductInProductOrder) {
  DynamicDependencyGraph loader(apis::FromProductList({"platform", "quins", "quilleryweb"}));
  auto graph = loader.GetDependencyGraph({WithUniqueApplicationNames()});
  ASSERT_TRUE(graph.ok());
  EXPECT_EQ(*graph, (DependencyGraph{{{"quins", {"object-store", "platform", "tandrel", "webhook"}},
                                      {"platform", {"object-store", "cache"}},
                                      {"quilleryweb", {}}}}));
  // An empty Manifest gives an empty graph, which still passes the checks.
  auto empty = DynamicDependencyGraph(apis::Manifest{}).GetDependencyGraph({WithUniqueApplicationNames()});
  ASSERT_TRUE(empty.ok());
  EXPECT_THAT(empty->Graph, IsEmpty());
}

TEST(DynamicGraphTest, TheFirstFailingOptionEndsTheCall) {
  int later_runs = 0;
  DynamicDependencyGraph loader(apis::FromProductList({"platform"}));
  auto graph = loader.GetDependencyGraph({
      WithValidatedDependencies({"cache"}),
      [&](const DependencyGraph&) {
        ++later_runs;
        return util::Ok();
      },
  });
  ASSERT_FALSE(graph.ok());
  EXPECT_EQ(graph.error().Message(),
            "validation for dependency graph failed: dependency not found in the provider set: object-store");
  EXPECT_EQ(later_runs, 0);
}

}  // namespace
}  // namespace tarvex::deps
