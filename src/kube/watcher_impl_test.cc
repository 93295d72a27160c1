#include "kube/watcher_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "kube/objects.h"
#include "kube/test_fixture.h"

namespace tarvex::kube {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Long enough never to run out on a loaded machine; the events come much sooner.
constexpr auto kPatience = 30s;

class WatchTest : public KubeServerTest {
 protected:
  static kubeserver::ServerOptions SmallHistory() {
    kubeserver::ServerOptions o;
    o.history_limit = 3;
    return o;
  }
  WatchTest() : KubeServerTest(SmallHistory()) {}

  std::pair<std::string, std::string> NextEvent(Watcher& w) {
    auto ev = w.Next(kPatience);
    if (!ev.ok()) return {"FAILED", ev.error().Message()};
    if (!ev->has_value()) return {"TIMEOUT", ""};
    return {(*ev)->Type, Name((*ev)->Object)};
  }

  ListOptions Selector(const std::string& selector) {
    ListOptions o;
    o.LabelSelector = selector;
    return o;
  }

  json::object Modify(const std::string& name) {
    auto r = server_.ModifyObject("v1", "Pod", "default", name, [](json::object& o, bool) -> util::Status {
      o["metadata"].as_object()["annotations"] = json::object{{"touched", std::to_string(rand())}};
      return util::Ok();
    });
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : json::object{};
  }
};

TEST_F(WatchTest, DeliversExistingObjectsThenChanges) {
  ASSERT_TRUE(server_.CreateObject(Pod("default", "first", "w")).ok());
  ASSERT_TRUE(server_.CreateObject(Pod("default", "other", "x")).ok());
  auto w = client_->RESTClient().Pods("default").Watch(Selector("app=w"));
  ASSERT_TRUE(w.ok()) << w.error().Message();
  using Ev = std::pair<std::string, std::string>;
  EXPECT_EQ(NextEvent(**w), (Ev{"ADDED", "first"}));

  ASSERT_TRUE(server_.CreateObject(Pod("default", "second", "w")).ok());
  EXPECT_EQ(NextEvent(**w), (Ev{"ADDED", "second"}));
  Modify("first");
  EXPECT_EQ(NextEvent(**w), (Ev{"MODIFIED", "first"}));
  ASSERT_TRUE(server_.DeleteObject("v1", "Pod", "default", "second").ok());
  EXPECT_EQ(NextEvent(**w), (Ev{"DELETED", "second"}));

  auto quiet = (*w)->Next(10ms);
  ASSERT_TRUE(quiet.ok());
  EXPECT_FALSE(quiet->has_value());
}

TEST_F(WatchTest, ResumesFromTheLastVersionWhenTheServerEndsTheWatch) {
  ListOptions o = Selector("app=w");
  o.TimeoutSeconds = 1;
  auto w = client_->RESTClient().Pods("default").Watch(o);
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(server_.CreateObject(Pod("default", "early", "w")).ok());
  EXPECT_EQ(NextEvent(**w).second, "early");
  // Wait until the server has ended the first watch request and the client
  // has opened the next one.
  for (int i = 0; i < 600; ++i) {
    int watches = 0;
    for (const auto& r : server_.Requests()) watches += r.target.find("watch=true") != std::string::npos;
    if (watches >= 2) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(server_.CreateObject(Pod("default", "late", "w")).ok());
  EXPECT_EQ(NextEvent(**w), (std::pair<std::string, std::string>{"ADDED", "late"}));

  std::vector<std::string> watches;
  for (const auto& r : server_.Requests()) {
    if (r.target.find("watch=true") != std::string::npos) watches.push_back(r.target);
  }
  ASSERT_GE(watches.size(), 2u);
  EXPECT_THAT(watches[1], HasSubstr("resourceVersion="));
  EXPECT_THAT(watches[1], HasSubstr("labelSelector=app%3Dw"));
}

TEST_F(WatchTest, ExpiredVersionLeadsToAFreshList) {
  auto created = server_.CreateObject(Pod("default", "kept", "w"));
  ASSERT_TRUE(created.ok());
  std::string old_rv = ResourceVersion(*created);
  for (int i = 0; i < 6; ++i) Modify("kept");  // pushes old_rv out of the server's history

  ListOptions o = Selector("app=w");
  o.ResourceVersion = old_rv;
  auto w = client_->RESTClient().Pods("default").Watch(o);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(NextEvent(**w), (std::pair<std::string, std::string>{"ADDED", "kept"}));
  bool listed = false;
  for (const auto& r : server_.Requests()) {
    if (r.target.rfind("/api/v1/namespaces/default/pods?", 0) == 0 &&
        r.target.find("watch=") == std::string::npos) {
      listed = true;
    }
  }
  EXPECT_TRUE(listed);
}

TEST_F(WatchTest, StopFromAnotherThreadEndsAWaitingNext) {
  auto w = client_->RESTClient().Pods("default").Watch(Selector("app=none"));
  ASSERT_TRUE(w.ok());
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    (*w)->Stop();
  });
  auto r = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  stopper.join();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrWatchStopped()));
}

TEST_F(WatchTest, RefusedWatchEndsWithTheServersError) {
  auto w = client_->DynamicClient().Resource({"example.com", "v1", "widgets"}, "default").Watch();
  ASSERT_TRUE(w.ok());
  auto r = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().Is(ErrWatchStopped()));
  EXPECT_EQ(r.error().Message(), "the server could not find the requested resource");
}

}  // namespace
}  // namespace tarvex::kube
