#include "extensions/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::extensions {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

struct FakeCreator : Creator {
  explicit FakeCreator(int id) : id(id) {}
  util::Status MergeRawConfig(const config::RawConfig&, apis::Product&) const override { return util::Ok(); }
  int id;
};

struct FakeRawValidator : RawValidator {
  ErrorList ValidateRawConfig(const config::RawConfig&) const override { return {}; }
};

struct FakeUpdater : Updater {
  ErrorList ValidateUpdate(const apis::Product&, const apis::Product&) const override { return {}; }
};

struct FakeWriter : ValuesWriter {
  util::Result<std::vector<ValuePath>> WriteValues(const apis::Manifest&) const override {
    return std::vector<ValuePath>{};
  }
};

struct FakeObserver : Observer {
  util::Status Observe(const argo::ApplicationResource*, const kube::TypedClient&,
                       apis::Product&) const override {
    return util::Ok();
  }
};

// One handler playing every role, as a product's handler does.
struct AllRoles : FakeCreator, FakeRawValidator, FakeUpdater, FakeWriter, FakeObserver {
  AllRoles() : FakeCreator(0) {}
};

std::string message(const util::Status& s) { return s.ok() ? "ok" : s.error().Message(); }

TEST(RegistryTest, SecondCreatorUnderTakenNameIsRefusedAndFirstKept) {
  Registry r;
  auto first = std::make_shared<FakeCreator>(1);
  ASSERT_TRUE(r.RegisterCreator("tandrel", first).ok());
  EXPECT_EQ(message(r.RegisterCreator("tandrel", std::make_shared<FakeCreator>(2))),
            "creator tandrel already registered");
  EXPECT_EQ(r.GetCreator("tandrel"), first);
}

// Each kind checks its registration in its own order; the raw validator
// registry tests the name clash before the missing handler.
TEST(RegistryTest, RefusedRegistrationsReportTheirFirstFailingCheck) {
  Registry r;
  auto h = std::make_shared<AllRoles>();
  ASSERT_TRUE(r.RegisterCreator("cogcenter", h).ok());
  ASSERT_TRUE(r.RegisterRawValidator("cogcenter", h).ok());
  ASSERT_TRUE(r.RegisterUpdater("cogcenter", h).ok());
  ASSERT_TRUE(r.RegisterValuesWriter("cogcenter", h).ok());
  ASSERT_TRUE(r.RegisterObserver("cogcenter", h).ok());

  struct Case {
    util::Status got;
    std::string want;
  };
  Case cases[] = {
      {r.RegisterCreator("x", nullptr), "cannot register nil creator x"},
      {r.RegisterCreator("", nullptr), "cannot register nil creator "},
      {r.RegisterCreator("", h), "cannot register creator with empty name"},
      {r.RegisterCreator("cogcenter", h), "creator cogcenter already registered"},
      {r.RegisterRawValidator("cogcenter", nullptr), "validator cogcenter already registered"},
      {r.RegisterRawValidator("x", nullptr), "cannot register nil validator x"},
      {r.RegisterRawValidator("", h), "cannot register validator with empty name"},
      {r.RegisterRawValidator("cogcenter", h), "validator cogcenter already registered"},
      {r.RegisterUpdater("x", nullptr), "cannot register nil updater x"},
      {r.RegisterUpdater("", h), "cannot register updater with empty name"},
      {r.RegisterUpdater("cogcenter", h), "updater cogcenter already registered"},
      {r.RegisterValuesWriter("x", nullptr), "cannot register nil writer x"},
      {r.RegisterValuesWriter("", h), "cannot register writer with empty name"},
      {r.RegisterValuesWriter("cogcenter", h), "writer cogcenter already registered"},
      {r.RegisterObserver("x", nullptr), "cannot register nil observer x"},
      {r.RegisterObserver("", h), "cannot register observer with empty name"},
      {r.RegisterObserver("cogcenter", h), "observer cogcenter already registered"},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.got), c.want);
  // Nothing refused was stored.
  EXPECT_EQ(r.GetCreator(""), nullptr);
  EXPECT_EQ(r.GetCreator("x"), nullptr);
  EXPECT_EQ(r.GetRawValidators().size(), 1u);
}

TEST(RegistryTest, LookupsMatchNamesExactlyAndMissOnOthers) {
  Registry r;
  auto h = std::make_shared<AllRoles>();
  ASSERT_TRUE(r.RegisterCreator("tandrel", h).ok());
  ASSERT_TRUE(r.RegisterUpdater("cogcenter", h).ok());
  ASSERT_TRUE(r.RegisterObserver("quins", h).ok());

  EXPECT_EQ(r.GetCreator("pell_center"), nullptr);
  EXPECT_EQ(r.GetCreator("Tandrel"), nullptr);
  EXPECT_NE(r.GetCreator("tandrel"), nullptr);
  EXPECT_NE(r.GetUpdater("cogcenter"), nullptr);
  EXPECT_EQ(r.GetUpdater("tandrel"), nullptr);
  EXPECT_NE(r.GetObserver("quins"), nullptr);
  EXPECT_EQ(r.GetObserver("bq"), nullptr);
  // The getters see later registrations of the registry they are bound to.
  auto get = r.CreatorGetterFunc();
  ASSERT_TRUE(r.RegisterCreator("platform", h).ok());
  EXPECT_NE(get("platform"), nullptr);
}

TEST(RegistryTest, ListsHoldEveryHandlerAndValidatorsStayEmpty) {
  Registry r;
  auto a = std::make_shared<FakeRawValidator>();
  auto b = std::make_shared<FakeRawValidator>();
  auto w = std::make_shared<FakeWriter>();
  ASSERT_TRUE(r.RegisterRawValidator("object-store", a).ok());
  ASSERT_TRUE(r.RegisterRawValidator("multisite", b).ok());
  ASSERT_TRUE(r.RegisterValuesWriter("pell_center", w).ok());

  EXPECT_THAT(r.GetRawValidators(), UnorderedElementsAre(a, b));
  EXPECT_THAT(r.RawValidatorsGetterFunc()(), UnorderedElementsAre(a, b));
  EXPECT_THAT(r.GetValuesWriters(), ElementsAre(w));
  EXPECT_THAT(r.GetValidators(), IsEmpty());
  EXPECT_THAT(r.ValidatorsGetterFunc()(), IsEmpty());
}

}  // namespace
}  // namespace tarvex::extensions
