#include "kube/watcher_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "kube/objects.h"
#include "kube/test_fixture.h"
#include "support/loopback_server.h"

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

std::string Event(const std::string& type, const std::string& name, const std::string& rv) {
  return R"({"type":")" + type + R"(","object":{"kind":"Pod","metadata":{"name":")" + name +
         R"(","namespace":"default","resourceVersion":")" + rv + "\"}}}\n";
}

std::string Chunk(const std::string& data) {
  char size[32];
  snprintf(size, sizeof(size), "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// A watch of the pods in "default" through a client of the server at url.
util::Result<std::unique_ptr<Watcher>> WatchPodsOn(const std::string& url) {
  RestConfig config;
  config.Host = url;
  TARVEX_ASSIGN_OR_RETURN(auto client, Client::NewForConfig(config));
  return client->RESTClient().Pods("default").Watch();
}

TEST(WatchStream, ATornLineIsDroppedAndTheWatchResumesAfterTheLastBookmark) {
  using tarvex::testing::RawRequest;
  using tarvex::testing::RawResponse;
  struct Seen {
    std::mutex mu;
    std::vector<std::string> watches;
  };
  auto seen = std::make_shared<Seen>();
  tarvex::testing::ServerOptions opts;
  opts.tls = false;
  tarvex::testing::LoopbackServer server(opts, [seen](const RawRequest& req) {
    if (req.target.find("watch=true") == std::string::npos) {
      return tarvex::testing::MakeResponse(
          200, R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"10"},"items":[)"
               R"({"metadata":{"name":"a","namespace":"default","resourceVersion":"5"}}]})");
    }
    std::lock_guard<std::mutex> lock(seen->mu);
    seen->watches.push_back(req.target);
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    if (seen->watches.size() == 1) {
      // An event, a bookmark, half an event, and the connection is gone.
      std::string torn = Event("ADDED", "torn", "16");
      return RawResponse{
          head + Chunk(Event("ADDED", "b", "11")) +
              Chunk(R"({"type":"BOOKMARK","object":{"kind":"Pod","metadata":{"resourceVersion":"15"}}})"
                    "\n") +
              Chunk(torn.substr(0, torn.size() / 2)),
          true};
    }
    // Holds the stream open until the test ends.
    return RawResponse{head + Chunk(Event("ADDED", "c", "17")), false};
  });
  ASSERT_TRUE(server.Start().ok());
  auto w = WatchPodsOn(server.Url());
  ASSERT_TRUE(w.ok()) << w.error().Message();
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    auto ev = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
    ASSERT_TRUE(ev.ok()) << ev.error().Message();
    ASSERT_TRUE(ev->has_value());
    got.push_back((*ev)->Type + " " + Name((*ev)->Object));
  }
  (*w)->Stop();
  EXPECT_EQ(got, (std::vector<std::string>{"ADDED a", "ADDED b", "ADDED c"}));
  std::lock_guard<std::mutex> lock(seen->mu);
  ASSERT_EQ(seen->watches.size(), 2u);
  EXPECT_THAT(seen->watches[0], HasSubstr("resourceVersion=10"));
  EXPECT_THAT(seen->watches[0], HasSubstr("allowWatchBookmarks=true"));
  EXPECT_THAT(seen->watches[1], HasSubstr("resourceVersion=15"));
}

TEST(WatchStream, AnEventWithoutEndIsRefusedAndTheWatchAskedForAgain) {
  using tarvex::testing::RawRequest;
  using tarvex::testing::RawResponse;
  auto watches = std::make_shared<std::atomic<int>>(0);
  tarvex::testing::ServerOptions opts;
  opts.tls = false;
  tarvex::testing::LoopbackServer server(opts, [watches](const RawRequest& req) {
    if (req.target.find("watch=true") == std::string::npos) {
      return tarvex::testing::MakeResponse(
          200, R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"10"},"items":[]})");
    }
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // First a line that is past any object's size and still not ended,
    // on a stream that stays open: only the client can end it.
    if (++*watches == 1)
      return RawResponse{head + Chunk("{\"type\":\"ADDED\",\"object\":\"" + std::string(17 << 20, 'x')),
                         false};
    return RawResponse{head + Chunk(Event("ADDED", "c", "17")), false};
  });
  ASSERT_TRUE(server.Start().ok());
  auto w = WatchPodsOn(server.Url());
  ASSERT_TRUE(w.ok()) << w.error().Message();
  auto ev = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  ASSERT_TRUE(ev.ok()) << ev.error().Message();
  ASSERT_TRUE(ev->has_value());
  EXPECT_EQ((*ev)->Type + " " + Name((*ev)->Object), "ADDED c");
  (*w)->Stop();
  EXPECT_EQ(watches->load(), 2);
}

// A server that streams events without pause must not fill the memory of
// a caller that takes them more slowly: the reader stops reading once some
// events wait, and the rest stay with the server.
TEST(WatchStream, AFastServerWaitsForASlowCaller) {
  constexpr size_t kOffered = size_t{48} << 20;
  std::atomic<size_t> written{0};
  testing::AcceptLoop loop;
  ASSERT_TRUE(
      loop.Start([&](int fd, int) {
            std::string pending;
            char buf[4096];
            for (;;) {
              size_t end;
              while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                ssize_t n = read(fd, buf, sizeof(buf));
                if (n <= 0) return;
                pending.append(buf, static_cast<size_t>(n));
              }
              const bool watch = pending.substr(0, end).find("watch=true") != std::string::npos;
              pending.erase(0, end + 4);
              auto send = [&](const std::string& bytes) {
                return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
              };
              if (!watch) {
                std::string body =
                    R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"1"},"items":[]})";
                if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body))
                  return;
                continue;
              }
              if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: "
                        "chunked\r\n\r\n"))
                return;
              const std::string pad(2000, 'x');
              for (int rv = 2; written.load() < kOffered; ++rv) {
                std::string ev = R"({"type":"MODIFIED","object":{"kind":"Pod","metadata":{"name":"p",)"
                                 R"("namespace":"default","resourceVersion":")" +
                                 std::to_string(rv) + R"("},"spec":{"pad":")" + pad + "\"}}}\n";
                std::string chunk = Chunk(ev);
                if (!send(chunk)) return;
                written += chunk.size();
              }
            }
          })
          .ok());
  auto w = WatchPodsOn("http://127.0.0.1:" + std::to_string(loop.port()));
  ASSERT_TRUE(w.ok()) << w.error().Message();
  auto first = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  ASSERT_TRUE(first.ok() && first->has_value());
  // Until the server cannot write any more, or has written all it offers.
  size_t before = 0;
  for (int still = 0; still < 10 && written.load() < kOffered;) {
    std::this_thread::sleep_for(20ms);
    size_t now = written.load();
    still = now == before ? still + 1 : 0;
    before = now;
  }
  // Socket buffers hold a few MiB; the rest waits with the server.
  EXPECT_LT(written.load(), kOffered / 2);
  // Nothing is lost meanwhile: the events come on, in order.
  int64_t last = std::stoll(ResourceVersion((*first)->Object));
  for (int i = 0; i < 200; ++i) {
    auto ev = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
    ASSERT_TRUE(ev.ok() && ev->has_value());
    int64_t rv = std::stoll(ResourceVersion((*ev)->Object));
    ASSERT_EQ(rv, last + 1);
    last = rv;
  }
  (*w)->Stop();
  loop.Stop();
}

// Asked for one object by name, a server that streams others as well does
// not make the watch keep or deliver them.
TEST(WatchStream, ObjectsBeyondTheOneNamedAreDropped) {
  using tarvex::testing::RawRequest;
  using tarvex::testing::RawResponse;
  tarvex::testing::ServerOptions opts;
  opts.tls = false;
  tarvex::testing::LoopbackServer server(opts, [](const RawRequest& req) {
    if (req.target.find("watch=true") == std::string::npos) {
      return tarvex::testing::MakeResponse(
          200, R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"10"},"items":[)"
               R"({"metadata":{"name":"other","namespace":"default","resourceVersion":"5"}}]})");
    }
    std::string body;
    for (int i = 0; i < 500; ++i)
      body += Chunk(Event("ADDED", "other-" + std::to_string(i), std::to_string(11 + i)));
    body += Chunk(Event("MODIFIED", "mine", "600"));
    return RawResponse{
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + body,
        false};
  });
  ASSERT_TRUE(server.Start().ok());
  RestConfig config;
  config.Host = server.Url();
  auto client = Client::NewForConfig(config);
  ASSERT_TRUE(client.ok());
  ListOptions lo;
  lo.FieldSelector = "metadata.name=mine";
  auto w = (*client)->RESTClient().Pods("default").Watch(lo);
  ASSERT_TRUE(w.ok()) << w.error().Message();
  auto ev = (*w)->Next(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  ASSERT_TRUE(ev.ok() && ev->has_value());
  EXPECT_EQ((*ev)->Type + " " + Name((*ev)->Object), "MODIFIED mine");
  (*w)->Stop();
}

}  // namespace
}  // namespace tarvex::kube
