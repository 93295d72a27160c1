#include "catalog/register.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::catalog {
namespace {

using testing::UnorderedElementsAre;

TEST(RegisterHandlers, RegistersEveryRoleUnderItsProductName) {
  extensions::Registry registry;
  ASSERT_TRUE(RegisterHandlers(registry).ok());
  for (const char* name : {"cogcenter", "fsdrovlings", "ferro_hub", "ferro_ops", "quins", "tallyservice",
                           "scrivellore", "glimmora", "tandrel", "platform", "task_delving", "test_warden"}) {
    EXPECT_NE(registry.GetCreator(name), nullptr) << name;
  }
  for (const char* name : {"pell_center", "processdelving", "quilleryweb", "Tandrel"}) {
    EXPECT_EQ(registry.GetCreator(name), nullptr) << name;
  }
  EXPECT_NE(registry.GetUpdater("cogcenter"), nullptr);
  EXPECT_EQ(registry.GetUpdater("tandrel"), nullptr);
  EXPECT_EQ(registry.GetRawValidators().size(), 3u);
  EXPECT_EQ(registry.GetValuesWriters().size(), 13u);
  EXPECT_TRUE(registry.GetValidators().empty());
  EXPECT_EQ(registry.GetObserver("cogcenter"), nullptr);
}

class FakeObserver : public extensions::Observer {
 public:
  util::Status Observe(const argo::ApplicationResource*, const kube::TypedClient&,
                       apis::Product&) const override {
    return util::Ok();
  }
};

TEST(RegisterHandlers, RegistersTheObserversItIsGiven) {
  extensions::Registry registry;
  std::vector<std::string> asked;
  auto observer = std::make_shared<const FakeObserver>();
  ASSERT_TRUE(RegisterHandlers(registry,
                               [&](std::string_view product) -> std::shared_ptr<const extensions::Observer> {
                                 asked.emplace_back(product);
                                 return product == "pell_center" ? nullptr : observer;
                               })
                  .ok());
  EXPECT_EQ(asked, (std::vector<std::string>{"cogcenter", "fsdrovlings", "ferro_hub", "ferro_ops", "quins",
                                             "tallyservice", "scrivellore", "glimmora", "tandrel", "platform",
                                             "task_delving", "test_warden"}));
  EXPECT_EQ(registry.GetObserver("glimmora"), observer);
}

TEST(RegisterHandlers, NamesTheProductAndRoleOfARefusedRegistration) {
  struct Case {
    std::function<util::Status(extensions::Registry&)> occupy;
    const char* want;
  };
  const Case cases[] = {
      {[](extensions::Registry& r) { return RegisterHandlers(r); },
       "cannot register pell_center values writer: writer pell_center already registered"},
      {[](extensions::Registry& r) {
         extensions::Registry other;
         (void)RegisterHandlers(other);
         return r.RegisterCreator("tandrel", other.GetCreator("tandrel"));
       },
       "cannot register tandrel creator: creator tandrel already registered"},
      {[](extensions::Registry& r) {
         extensions::Registry other;
         (void)RegisterHandlers(other);
         return r.RegisterRawValidator("multisite", other.GetRawValidators().front());
       },
       "cannot register multisite validator: validator multisite already registered"},
      {[](extensions::Registry& r) {
         extensions::Registry other;
         (void)RegisterHandlers(other);
         return r.RegisterUpdater("cogcenter", other.GetUpdater("cogcenter"));
       },
       "cannot register cogcenter updater: updater cogcenter already registered"},
  };
  for (const auto& c : cases) {
    extensions::Registry registry;
    ASSERT_TRUE(c.occupy(registry).ok());
    auto s = RegisterHandlers(registry);
    ASSERT_FALSE(s.ok()) << c.want;
    EXPECT_EQ(s.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace tarvex::catalog
