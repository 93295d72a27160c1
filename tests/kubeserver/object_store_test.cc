#include "kubeserver/object_store.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "kubeserver/api_status.h"

namespace tarvex::kubeserver {
namespace {

namespace json = boost::json;

class ObjectStoreTest : public ::testing::Test {
 protected:
  ObjectStoreTest() : store_(5) {
    ns_ = *catalog_.Find("", "v1", "namespaces");
    pods_ = *catalog_.Find("", "v1", "pods");
    deployments_ = *catalog_.Find("apps", "v1", "deployments");
    EXPECT_TRUE(store_.Create(ns_, "", Obj(R"({"metadata":{"name":"ns"}})")).ok());
  }

  static json::object Obj(const char* text) { return json::parse(text).as_object(); }
  static std::string Rv(const json::object& o) { return StringAt(o, "metadata", "resourceVersion"); }
  static std::chrono::steady_clock::time_point Soon() { return std::chrono::steady_clock::now(); }

  ResourceCatalog catalog_;
  ObjectStore store_;
  ResourceType ns_;
  ResourceType pods_;
  ResourceType deployments_;
};

TEST_F(ObjectStoreTest, FinalizersHoldADeletionUntilTheyAreRemoved) {
  auto pod = store_.Create(pods_, "ns", Obj(R"({"metadata":{"name":"p","finalizers":["x/y"]}})"));
  ASSERT_TRUE(pod.ok());
  auto deleting = store_.Delete(pods_, "ns", "p");
  ASSERT_TRUE(deleting.ok());
  EXPECT_FALSE(StringAt(*deleting, "metadata", "deletionTimestamp").empty());
  EXPECT_TRUE(store_.Get(pods_, "ns", "p").ok());
  auto again = store_.Create(pods_, "ns", Obj(R"({"metadata":{"name":"p"}})"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(), "object is being deleted: pods \"p\" already exists");

  auto released = store_.Modify(
      pods_, "ns", "p",
      [](json::object& o, bool) {
        Metadata(o).erase("finalizers");
        return util::Ok();
      },
      false, false);
  ASSERT_TRUE(released.ok());
  EXPECT_FALSE(store_.Get(pods_, "ns", "p").ok());
}

TEST_F(ObjectStoreTest, StatusAndSpecAreWrittenSeparately) {
  auto d = store_.Create(deployments_, "ns", Obj(R"({"metadata":{"name":"d"},"spec":{"replicas":1}})"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->at("metadata").at("generation"), 1);
  json::object next = *d;
  next["spec"].as_object()["replicas"] = 2;
  next["status"] = json::object{{"replicas", 9}};
  auto updated = store_.Update(deployments_, "ns", next);
  ASSERT_TRUE(updated.ok());
  EXPECT_EQ(updated->at("metadata").at("generation"), 2);
  EXPECT_FALSE(updated->contains("status"));  // the main resource ignores status

  json::object status = *updated;
  status["status"] = json::object{{"replicas", 2}};
  status["spec"].as_object()["replicas"] = 7;
  auto st = store_.Update(deployments_, "ns", status, true);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->at("status").at("replicas"), 2);
  EXPECT_EQ(st->at("spec").at("replicas"), 2);  // the status write ignores spec
  EXPECT_EQ(st->at("metadata").at("generation"), 2);

  // Writing the same object again changes nothing, not even the version.
  auto same = store_.Update(deployments_, "ns", *st, true);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(Rv(*same), Rv(*st));
}

TEST_F(ObjectStoreTest, WatchesFilterAndExpireWithTheBoundedHistory) {
  uint64_t start = store_.CurrentVersion();
  WatchOptions opts;
  opts.labels = *LabelSelector::Parse("app=web");
  opts.resource_version = start;
  auto w = store_.Watch(pods_, "ns", opts);
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(store_.Create(pods_, "ns", Obj(R"({"metadata":{"name":"other"}})")).ok());
  ASSERT_TRUE(store_.Create(pods_, "ns", Obj(R"({"metadata":{"name":"web","labels":{"app":"web"}}})")).ok());
  auto ev = (*w)->Next(Soon());
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->type, "ADDED");
  EXPECT_EQ(StringAt(ev->object, "metadata", "name"), "web");
  EXPECT_FALSE((*w)->Next(Soon()).has_value());
  store_.Unwatch(*w);

  // The history holds five events; an older version can no longer be resumed.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(store_.Create(pods_, "ns", Obj(R"({"metadata":{"generateName":"p-"}})")).ok());
  }
  auto expired = store_.Watch(pods_, "ns", opts);
  ASSERT_FALSE(expired.ok());
  EXPECT_EQ(StatusOf(expired.error()).code, 410);
  WatchOptions recent;
  recent.resource_version = store_.CurrentVersion() - 2;
  auto resumed = store_.Watch(pods_, "ns", recent);
  ASSERT_TRUE(resumed.ok());
  EXPECT_TRUE((*resumed)->Next(Soon()).has_value());
  EXPECT_TRUE((*resumed)->Next(Soon()).has_value());
  EXPECT_FALSE((*resumed)->Next(Soon()).has_value());
}

}  // namespace
}  // namespace tarvex::kubeserver
