#include "catalog/multisite_validator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

using fixtures::Config;
using fixtures::Texts;

TEST(MultisiteValidator, SecondarySiteAllowsOnlyMultisiteProductsAndNeedsTheKubeconfig) {
  MultisiteValidator validator;
  auto raw = Config(R"({"cogcenter": {"enabled": true}, "glimmora": {"enabled": true},
                        "multisite": {"enabled": true, "primary": false, "primary_kube_config": ""}})");
  EXPECT_THAT(Texts(validator.ValidateRawConfig(raw)),
              testing::ElementsAre("product glimmora does not support multisite deployments",
                                   "the primary kubeconfig field is required"));
}

TEST(MultisiteValidator, ChecksTheKubeconfigsBase64) {
  MultisiteValidator validator;
  const std::pair<const char*, bool> cases[] = {
      {"YXBpVmVyc2lvbjogdjE=", true},
      {"YXBpVmVy\\r\\nc2lvbjogdjE=", true},  // JSON escapes
      {"YXBpVmVyc2lvbjogdjE", false},
      {"not base64!", false},
  };
  for (const auto& [kubeconfig, valid] : cases) {
    auto raw = Config(std::string(R"({"multisite": {"enabled": true, "primary_kube_config": ")") +
                      kubeconfig + "\"}}");
    auto errors = Texts(validator.ValidateRawConfig(raw));
    if (valid) {
      EXPECT_TRUE(errors.empty()) << kubeconfig;
    } else {
      ASSERT_EQ(errors.size(), 1u) << kubeconfig;
      EXPECT_THAT(errors[0],
                  testing::StartsWith("multisite kubeconfig field has an invalid base64 representation: "
                                      "illegal base64 data at input byte "));
    }
  }
}

TEST(MultisiteValidator, OnlySecondarySitesAreChecked) {
  MultisiteValidator validator;
  for (const char* multisite : {R"({"enabled": true, "primary": true, "primary_kube_config": "!!"})",
                                R"({"enabled": false, "primary": false})", "null"}) {
    auto raw = Config(std::string(R"({"glimmora": {"enabled": true}, "multisite": )") + multisite + "}");
    EXPECT_TRUE(validator.ValidateRawConfig(raw).empty()) << multisite;
  }
}

TEST(MultisiteProducts, AreTandrelPlatformAndCogCenter) {
  for (const auto& name : config::ProductNames()) {
    EXPECT_EQ(IsMultisiteProduct(name), name == "tandrel" || name == "platform" || name == "cogcenter")
        << name;
  }
}

}  // namespace
}  // namespace tarvex::catalog
