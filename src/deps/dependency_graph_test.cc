#include "deps/dependency_graph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apis/manifest.h"
#include "deps/dependency_loader.h"

namespace tarvex::deps {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::vector<std::string> texts(const util::ErrorList& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.Message());
  return out;
}

DependencyGraph dynamicGraph(const std::vector<std::string>& products) {
  DynamicDependencyGraph loader(apis::FromProductList(products));
  auto graph = loader.GetDependencyGraph({});
  EXPECT_TRUE(graph.ok());
  return graph.ok() ? *graph : DependencyGraph{};
}

TEST(DependencyGraphTest, DefaultProductsReachTheirProvidersAfterTheStartNames) {
  auto manifest = apis::FromProductList({"tandrel", "platform"});
  auto graph = dynamicGraph({"tandrel", "platform"});
  auto [names, errors] = graph.GetApplicationList(manifest.GetProductList());
  EXPECT_THAT(errors, IsEmpty());
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "tandrel");
  EXPECT_EQ(names[1], "platform");
  EXPECT_THAT(std::vector<std::string>(names.begin() + 2, names.end()),
              UnorderedElementsAre("object-store", "cache", "webhook", "smb-driver"));
  EXPECT_THAT(graph.Validate(manifest), IsEmpty());
}

TEST(DependencyGraphTest, EveryEnabledProductReportsEachMissingProduct) {
  struct Case {
    std::vector<std::string> enabled;
    std::vector<std::string> want;
  };
  Case cases[] = {
      {{"tandrel", "platform", "task_delving"},
       {"enabled product \"task_delving\" requires product \"cogcenter\" to be enabled"}},
      {{"tandrel", "platform", "scrivellore", "task_delving"},
       {"enabled product \"scrivellore\" requires product \"cogcenter\" to be enabled",
        "enabled product \"task_delving\" requires product \"cogcenter\" to be enabled"}},
      {{"platform", "fsdrovlings"},
       {"enabled product \"fsdrovlings\" requires product \"tandrel\" to be enabled"}},
      {{"platform"}, {}},
      {{"quilleryweb"}, {}},
      {{"cogcenter"},
       {"enabled product \"cogcenter\" requires product \"platform\" to be enabled",
        "enabled product \"cogcenter\" requires product \"tandrel\" to be enabled"}},
  };
  for (const auto& c : cases) {
    auto manifest = apis::FromProductList(c.enabled);
    auto graph = dynamicGraph(c.enabled);
    EXPECT_THAT(texts(graph.Validate(manifest)), ::testing::UnorderedElementsAreArray(c.want))
        << ::testing::PrintToString(c.enabled);
  }
}

TEST(DependencyGraphTest, WalkFollowsNonProductsTransitivelyAndCountsEachNameOnce) {
  DependencyGraph graph{{
      {"a", {"x", "y", "x"}},
      {"b", {"y", "z"}},
      {"x", {"z", "w"}},
      {"z", {"a"}},
  }};
  auto [names, errors] = graph.GetApplicationList({"a", "b", "lonely"});
  EXPECT_THAT(errors, IsEmpty());
  EXPECT_THAT(names, ElementsAre("a", "b", "lonely", "x", "y", "z", "w"));
}

TEST(DependencyGraphTest, ProductListedTwiceByOneEntryIsReportedOnce) {
  DependencyGraph graph{{{"x", {"platform", "Platform", "platform", "y", "Platform"}}}};
  auto [names, errors] = graph.GetApplicationList({"x"});
  EXPECT_THAT(names, ElementsAre("x", "y"));
  EXPECT_THAT(texts(errors),
              ElementsAre("enabled product \"x\" requires product \"platform\" to be enabled",
                          "enabled product \"x\" requires product \"Platform\" to be enabled"));
}

TEST(DependencyGraphTest, LaterEntryOfTheSameNameWinsInTheWalk) {
  DependencyGraph graph{{{"a", {"x"}}, {"a", {"y"}}}};
  EXPECT_THAT(graph.GetApplicationList({"a"}).first, ElementsAre("a", "y"));
}

TEST(DependencyGraphTest, ProductNamesAreRecognisedInAnyCase) {
  EXPECT_TRUE(IsProduct("task_delving"));
  EXPECT_TRUE(IsProduct("Platform"));
  EXPECT_TRUE(IsProduct("TEST_WARDEN"));
  EXPECT_FALSE(IsProduct("webhook"));
  EXPECT_FALSE(IsProduct("bq"));
  EXPECT_FALSE(IsProduct(""));
  // A product named in another case is still a product the walk refuses to
  // discover.
  DependencyGraph graph{{{"x", {"Platform"}}}};
  EXPECT_THAT(texts(graph.GetApplicationList({"x"}).second),
              ElementsAre("enabled product \"x\" requires product \"Platform\" to be enabled"));
}

}  // namespace
}  // namespace tarvex::deps
