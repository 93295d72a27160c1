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

TEST_F(ObjectStoreTest, PagesCountOnlyTheRestOfTheirNamespace) {
  // "a-b/" sorts before "a/" and "a0/" right after it: the neighbours of a
  // namespace's keys.
  for (const char* ns : {"a", "a-b", "a0"}) {
    ASSERT_TRUE(
        store_.Create(ns_, "", Obj(("{\"metadata\":{\"name\":\"" + std::string(ns) + "\"}}").c_str())).ok());
    for (int i = 0; i < 5; ++i) {
      std::string pod = R"({"metadata":{"name":"p)" + std::to_string(i) + R"(","labels":{"odd":")" +
                        (i % 2 ? "yes" : "no") + R"("}}})";
      ASSERT_TRUE(store_.Create(pods_, ns, Obj(pod.c_str())).ok());
    }
  }
  auto names = [](const ListResult& r) {
    std::string out;
    for (const auto& item : r.items) out += StringAt(item, "metadata", "name") + " ";
    return out;
  };
  struct Case {
    std::string ns;
    const char* selector;
    int64_t limit;
    std::vector<std::string> pages;  // the names on each page, in order
    int64_t first_remaining;
  };
  for (const Case& c : std::vector<Case>{
           {"a", "", 2, {"p0 p1 ", "p2 p3 ", "p4 "}, 3},
           {"a0", "", 5, {"p0 p1 p2 p3 p4 "}, -1},
           {"a", "odd=yes", 1, {"p1 ", "p3 "}, -1},
           {"a-b", "odd=no", 2, {"p0 p2 ", "p4 "}, -1},
           {"", "", 14, {"p0 p1 p2 p3 p4 p0 p1 p2 p3 p4 p0 p1 p2 p3 ", "p4 "}, 1},
       }) {
    SCOPED_TRACE(c.ns + " " + c.selector);
    ListOptions opts;
    opts.labels = *LabelSelector::Parse(c.selector);
    opts.limit = c.limit;
    std::vector<std::string> pages;
    for (int i = 0; i < 5; ++i) {
      auto page = store_.List(pods_, c.ns, opts);
      ASSERT_TRUE(page.ok()) << page.error().Message();
      pages.push_back(names(*page));
      if (i == 0) {
        EXPECT_EQ(page->remaining, c.first_remaining);
      }
      if (page->continue_token.empty()) break;
      opts.continue_token = page->continue_token;
    }
    EXPECT_EQ(pages, c.pages);
  }
}

TEST_F(ObjectStoreTest, EncodedPagesHoldTheSameObjectsAndTokensAsListedOnes) {
  for (int i = 0; i < 7; ++i) {
    std::string pod = R"({"metadata":{"name":"p)" + std::to_string(i) + R"(","labels":{"odd":")" +
                      (i % 2 ? "yes" : "no") + R"("}},"spec":{"note":"a \"quoted\" \u00e9 line\n"}})";
    ASSERT_TRUE(store_.Create(pods_, "ns", Obj(pod.c_str())).ok());
  }
  struct Case {
    const char* labels;
    const char* fields;
    int64_t limit;
  };
  for (const Case& c : std::vector<Case>{
           {"", "", 0}, {"", "", 3}, {"odd=yes", "", 2}, {"", "metadata.name!=p2", 4}, {"odd=none", "", 0}}) {
    SCOPED_TRACE(std::string(c.labels) + " " + c.fields + " " + std::to_string(c.limit));
    ListOptions opts;
    opts.labels = *LabelSelector::Parse(c.labels);
    opts.fields = *FieldSelector::Parse(c.fields);
    opts.limit = c.limit;
    for (int page = 0; page < 5; ++page) {
      auto listed = store_.List(pods_, "ns", opts);
      auto encoded = store_.ListEncoded(pods_, "ns", opts);
      ASSERT_TRUE(listed.ok() && encoded.ok());
      json::array want;
      for (const auto& item : listed->items) want.push_back(item);
      EXPECT_EQ(json::parse("[" + encoded->items_json + "]"), json::value(want));
      EXPECT_EQ(encoded->count, listed->items.size());
      EXPECT_EQ(encoded->resource_version, listed->resource_version);
      EXPECT_EQ(encoded->continue_token, listed->continue_token);
      EXPECT_EQ(encoded->remaining, listed->remaining);
      if (listed->continue_token.empty()) break;
      opts.continue_token = listed->continue_token;
    }
  }
  ListOptions bad;
  bad.continue_token = "!!";
  auto encoded = store_.ListEncoded(pods_, "ns", bad);
  ASSERT_FALSE(encoded.ok());
  EXPECT_EQ(encoded.error().Message(), store_.List(pods_, "ns", bad).error().Message());
}

}  // namespace
}  // namespace tarvex::kubeserver
