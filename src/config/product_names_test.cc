#include "config/product_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::config {
namespace {

TEST(ProductNames, FollowTheProductOrder) {
  EXPECT_THAT(ProductNames(), testing::ElementsAre("cogcenter", "pell_center", "quins", "fsdrovlings",
                                                   "ferro_hub", "ferro_ops", "tallyservice", "scrivellore",
                                                   "glimmora", "tandrel", "platform", "processdelving",
                                                   "quilleryweb", "task_delving", "test_warden"));
  EXPECT_TRUE(IsProductName("task_delving"));
  EXPECT_FALSE(IsProductName("Tandrel"));
  EXPECT_FALSE(IsProductName("webhook"));
}

TEST(ApplicationNames, MapBothWaysAndPassOtherNamesThrough) {
  const std::pair<const char*, const char*> cases[] = {
      {"cogcenter", "cogcenter"},    {"pell_center", "pellcenter"}, {"quins", "bq"},
      {"ferro_hub", "ferrohub"},     {"ferro_ops", "ferroops"},     {"task_delving", "taskdelving"},
      {"test_warden", "testwarden"}, {"tandrel", "tandrel"},
  };
  for (const auto& [product, app] : cases) {
    EXPECT_EQ(GetApplicationName(product), app);
    EXPECT_EQ(GetProductName(app), product);
  }
  EXPECT_EQ(GetApplicationName("webhook"), "webhook");
  EXPECT_EQ(GetProductName("rook-ceph-operator"), "rook-ceph-operator");
  EXPECT_EQ(GetProductName("quins"), "quins");
}

}  // namespace
}  // namespace tarvex::config
