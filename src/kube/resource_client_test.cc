/*
 * Runs the resource client against a test API server and checks both what each call returns and
 * which requests the server recorded for it. Most tests seed objects or arrange a fault, make
 * calls through client_ from the shared fixture, then compare results with the request log. Where
 * requests are counted, the log is cleared just before the call, so that the counts cover that
 * call alone. The paging tests rely on the default page size of 500 and seed enough objects to
 * need several pages.
 */
#include "kube/resource_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>

#include "kube/api_error.h"
#include "kube/client.h"
#include "kube/objects.h"
#include "kube/test_fixture.h"
#include "kubeserver/kube_server.h"
#include "support/files.h"

namespace tarvex::kube {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;

class ResourceClientTest : public KubeServerTest {
 protected:
  std::vector<kubeserver::RecordedRequest> RequestsTo(const std::string& prefix) {
    std::vector<kubeserver::RecordedRequest> out;
    for (auto& r : server_.Requests()) {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      // The target includes the query string, so a list with "?limit=500" after the path counts
      // too, and so would a request for one object below it.
      if (r.target.rfind(prefix, 0) == 0) out.push_back(r);
    }
    return out;
  }
};

// The 1100 pods labelled "a" need pages of 500, 500 and 100, hence three requests. The 30 pods
// labelled "b" must be left out by the selector, which has to hold across page boundaries.
TEST_F(ResourceClientTest, ListFetchesEveryPageOfFiveHundred) {
  json::array pods;
  pods.push_back(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"work"}})"));
  for (int i = 0; i < 1100; ++i) pods.push_back(Pod("work", "p" + std::to_string(i), "a"));
  for (int i = 0; i < 30; ++i) pods.push_back(Pod("work", "q" + std::to_string(i), "b"));
  auto seeded = server_.Seed(json::value(std::move(pods)));
  ASSERT_TRUE(seeded.ok()) << seeded.error().Message();
  server_.ClearRequests();

  ListOptions by_app;
  by_app.LabelSelector = "app=a";
  auto list = client_->RESTClient().Pods("work").List(by_app);
  ASSERT_TRUE(list.ok()) << list.error().Message();
  EXPECT_EQ(list->Items.size(), 1100u);
  EXPECT_EQ(list->Kind, "PodList");
  EXPECT_FALSE(list->ResourceVersion.empty());
  // The item count alone would not notice one page delivered twice in place of another; 1100
  // distinct names do.
  std::set<std::string> names;
  for (const auto& item : list->Items) names.insert(Name(item.as_object()));
  EXPECT_EQ(names.size(), 1100u);

  auto requests = RequestsTo("/api/v1/namespaces/work/pods");
  // Exactly three: the short last page ends the listing without a further request to find out that
  // nothing is left. Only the first request goes without a continue token.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_THAT(requests[0].target, HasSubstr("limit=500"));
  EXPECT_THAT(requests[0].target, HasSubstr("labelSelector=app%3Da"));
  EXPECT_THAT(requests[0].target, ::testing::Not(HasSubstr("continue=")));
  EXPECT_THAT(requests[1].target, HasSubstr("continue="));
  EXPECT_THAT(requests[2].target, HasSubstr("continue="));
}

// Odd numbers get label "a", so 350 of the 700 pods match. Those would fit in one page of 500
// anyway, so the single request does not prove that paging is off; the missing "limit=" does,
// although by_app still holds the default Limit.
TEST_F(ResourceClientTest, ListStreamSendsOneRequestAndHandsOverTheBody) {
  json::array pods;
  pods.push_back(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"work"}})"));
  for (int i = 0; i < 700; ++i) pods.push_back(Pod("work", "p" + std::to_string(i), i % 2 ? "a" : "b"));
  ASSERT_TRUE(server_.Seed(json::value(std::move(pods))).ok());
  server_.ClearRequests();
  ListOptions by_app;
  by_app.LabelSelector = "app=a";
  std::string body;
  auto st = client_->RESTClient().Pods("work").ListStream(by_app, [&](std::string_view piece) {
    // A piece may end anywhere, even inside a string, so the pieces are joined and parsed only
    // once the call has returned. Returning true asks for more.
    body.append(piece);
    return true;
  });
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(json::parse(body).at("items").as_array().size(), 350u);
  auto requests = RequestsTo("/api/v1/namespaces/work/pods");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_THAT(requests[0].target, ::testing::Not(HasSubstr("limit=")));
  EXPECT_THAT(requests[0].target, HasSubstr("labelSelector=app%3Da"));

  // An error status must come back as the call's own failure with the server's code kept, even
  // though on_data would accept any body.
  server_.AddFault({"GET", "/api/v1/namespaces/work/pods", {}, 503, "etcd is unavailable"});
  auto refused = client_->RESTClient().Pods("work").ListStream({}, [](std::string_view) { return true; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(AsAPIError(refused.error())->Code(), 503);
}

// Shows that pages come one at a time: the callback sees page n when the server has seen n
// requests. The second half checks that an error from the callback stops further requests.
TEST_F(ResourceClientTest, ListPagesHandsOverEachPageBeforeAskingForTheNext) {
  json::array pods;
  pods.push_back(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"work"}})"));
  for (int i = 0; i < 1100; ++i) pods.push_back(Pod("work", "p" + std::to_string(i), "a"));
  for (int i = 0; i < 30; ++i) pods.push_back(Pod("work", "q" + std::to_string(i), "b"));
  ASSERT_TRUE(server_.Seed(json::value(std::move(pods))).ok());
  server_.ClearRequests();

  ListOptions by_app;
  by_app.LabelSelector = "app=a";
  std::vector<size_t> sizes;
  std::vector<size_t> asked;  // requests the server had seen when each page came
  // Whole pages kept past their callback stay readable: the page's memory
  // goes with the last of its values.
  std::vector<json::array> kept;
  auto st = client_->RESTClient().Pods("work").ListPages(by_app, [&](ListPage&& page) {
    sizes.push_back(page.Items.size());
    // Counted inside the callback, because afterwards the total would be three whether or not the
    // client had asked ahead. Asking for page two early could show here as 2 on the first call.
    asked.push_back(RequestsTo("/api/v1/namespaces/work/pods").size());
    EXPECT_EQ(page.Kind, "PodList");
    EXPECT_EQ(page.APIVersion, "v1");
    EXPECT_FALSE(page.ResourceVersion.empty());
    EXPECT_FALSE(page.Restarted);
    // The page arrives as an rvalue, so its objects can be moved out without copying them.
    kept.push_back(std::move(page.Items));
    return util::Ok();
  });
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_THAT(sizes, ::testing::ElementsAre(500u, 500u, 100u));
  EXPECT_THAT(asked, ::testing::ElementsAre(1u, 2u, 3u));
  std::set<std::string> names;
  // Read only after the listing has ended, when the pages that owned these arrays are gone.
  for (const auto& page : kept) {
    for (const auto& item : page) names.insert(Name(item.as_object()));
  }
  EXPECT_EQ(names.size(), 1100u);
  EXPECT_EQ(names.count("p0"), 1u);
  EXPECT_EQ(names.count("q0"), 0u);

  // A failing callback ends the listing there, with its error.
  server_.ClearRequests();
  int pages = 0;
  // Without a selector all 1130 pods match, so two more pages were still to come when the first
  // callback failed.
  auto stopped = client_->RESTClient().Pods("work").ListPages({}, [&](ListPage&&) {
    ++pages;
    return util::Error::New("enough");
  });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().Message(), "enough");
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(RequestsTo("/api/v1/namespaces/work/pods").size(), 1u);
}

// Covers the restart in both forms: ListPages tells the caller through Restarted, while List has
// to discard the earlier page itself. In each case three requests are expected: the first page,
// the continue request answered with 410, and a full list.
TEST_F(ResourceClientTest, ExpiredContinueTokenListsEverythingAgainInOnePage) {
  json::array pods;
  pods.push_back(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"work"}})"));
  for (int i = 0; i < 700; ++i) pods.push_back(Pod("work", "p" + std::to_string(i), "a"));
  ASSERT_TRUE(server_.Seed(json::value(std::move(pods))).ok());
  server_.ClearRequests();

  // Paged: a write and a compaction between the first and second page make
  // the continue token too old.
  std::vector<std::pair<size_t, bool>> pages;
  std::set<std::string> names;
  auto st = client_->RESTClient().Pods("work").ListPages({}, [&](ListPage&& page) {
    // True only for the first page, since pages is filled further down. Changing the store from
    // inside the callback works because the next page is not requested until it returns.
    if (pages.empty()) {
      EXPECT_TRUE(server_.CreateObject(Pod("work", "late", "a")).ok());
      server_.Store().CompactHistory();
    }
    pages.emplace_back(page.Items.size(), page.Restarted);
    // After this, the 701 names (700 seeded and "late") can only have come from the restarted
    // page.
    if (page.Restarted) names.clear();
    for (const auto& item : page.Items) names.insert(Name(item.as_object()));
    return util::Ok();
  });
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_THAT(pages, ::testing::ElementsAre(std::pair<size_t, bool>{500u, false},
                                            std::pair<size_t, bool>{701u, true}));
  EXPECT_EQ(names.size(), 701u);
  auto requests = RequestsTo("/api/v1/namespaces/work/pods");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].status, 410);
  // The repeat carries neither token nor limit, so it cannot run into another expired token.
  EXPECT_THAT(requests[2].target, ::testing::Not(HasSubstr("continue=")));
  EXPECT_THAT(requests[2].target, ::testing::Not(HasSubstr("limit=")));

  // Joined: the first page is dropped, not listed twice.
  server_.ClearRequests();
  // This fault sets no status and matches once. It uses up the first request, which is served
  // normally, so that the fault queued behind it meets the second.
  kubeserver::Fault pass;
  pass.method = "GET";
  pass.path_prefix = "/api/v1/namespaces/work/pods";
  pass.times = 1;
  // The copy keeps times at 1, so only the continue request gets 410 and the full list after it is
  // answered.
  kubeserver::Fault gone = pass;
  gone.status = 410;
  gone.message = "too old resource version";
  server_.AddFault(pass);
  server_.AddFault(gone);
  auto list = client_->RESTClient().Pods("work").List();
  ASSERT_TRUE(list.ok()) << list.error().Message();
  // Keeping the first page would give 500 + 701 = 1201 items.
  EXPECT_EQ(list->Items.size(), 701u);
  EXPECT_EQ(list->Kind, "PodList");
  EXPECT_EQ(RequestsTo("/api/v1/namespaces/work/pods").size(), 3u);
}

// Takes one secret through its life and checks that server refusals arrive as errors that the
// Is... helpers can tell apart, with the server's message intact.
TEST_F(ResourceClientTest, CreateGetUpdateDeleteWithServerErrors) {
  auto secrets = client_->RESTClient().Secrets("default");
  json::object secret = json::parse(R"({"apiVersion":"v1","kind":"Secret","metadata":{"name":"db"},
      "data":{"password":")" + Base64Encode("p@ss") +
                                    R"("}})")
                            .as_object();
  auto created = secrets.Create(secret);
  ASSERT_TRUE(created.ok()) << created.error().Message();
  auto again = secrets.Create(secret);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(IsAlreadyExists(again.error()));
  EXPECT_EQ(again.error().Message(), "secrets \"db\" already exists");

  auto got = secrets.Get("db");
  ASSERT_TRUE(got.ok()) << got.error().Message();
  auto data = SecretData(*got);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data->at("password"), "p@ss");

  // A copy, so that got keeps the resource version from before the update. Sending got later
  // therefore conflicts instead of silently undoing the change.
  json::object changed = *got;
  changed["data"].as_object()["user"] = Base64Encode("admin");
  auto updated = secrets.Update(changed);
  ASSERT_TRUE(updated.ok()) << updated.error().Message();
  EXPECT_EQ(SecretData(*updated)->at("user"), "admin");

  // The stale copy conflicts with the update.
  auto stale = secrets.Update(*got);
  ASSERT_FALSE(stale.ok());
  EXPECT_TRUE(IsConflict(stale.error()));

  ASSERT_TRUE(secrets.Delete("db").ok());
  auto gone = secrets.Get("db");
  ASSERT_FALSE(gone.ok());
  EXPECT_TRUE(IsNotFound(gone.error()));
  EXPECT_EQ(gone.error().Message(), "secrets \"db\" not found");
  auto twice = secrets.Delete("db");
  ASSERT_FALSE(twice.ok());
  EXPECT_TRUE(IsNotFound(twice.error()));
}

// Apply creates the object here, as nothing made "settings" before. The merge patch then names
// only "b", and "a" must survive it, which a full replacement would not allow.
TEST_F(ResourceClientTest, ServerSideApplyAndMergePatch) {
  auto maps = client_->RESTClient().ConfigMaps("default");
  json::object cm = json::parse(R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":"settings"},
      "data":{"a":"1"}})")
                        .as_object();
  ApplyOptions force;
  force.FieldManager = "tarvexctl";
  force.Force = true;
  auto applied = maps.Apply("settings", cm, force);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_EQ(StringField(*applied, {"data", "a"}), "1");

  auto patched = maps.Patch("settings", PatchType::Merge, R"({"data":{"b":"2"}})");
  ASSERT_TRUE(patched.ok()) << patched.error().Message();
  EXPECT_EQ(StringField(*patched, {"data", "a"}), "1");
  EXPECT_EQ(StringField(*patched, {"data", "b"}), "2");

  bool saw_apply = false;
  for (const auto& r : server_.Requests()) {
    // Both calls send PATCH, so the content type tells them apart. The flag keeps the test from
    // passing when no request matched and the checks inside never ran.
    if (r.method == "PATCH" && r.content_type == "application/apply-patch+yaml") {
      saw_apply = true;
      EXPECT_THAT(r.target, HasSubstr("fieldManager=tarvexctl"));
      EXPECT_THAT(r.target, HasSubstr("force=true"));
    }
  }
  EXPECT_TRUE(saw_apply);
}

TEST_F(ResourceClientTest, DynamicClientReachesCustomResources) {
  kubeserver::ResourceType volume;
  volume.group = "longhorn.io";
  volume.version = "v1beta2";
  volume.kind = "Volume";
  volume.plural = "volumes";
  // Only v1beta2 is registered, which is why the same resource under v1beta1 is not found further
  // down.
  server_.RegisterResource(volume);
  auto seeded = server_.Seed(
      json::parse(R"([{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"longhorn-system"}},
      {"apiVersion":"longhorn.io/v1beta2","kind":"Volume",
       "metadata":{"name":"vol-1","namespace":"longhorn-system"},"status":{"robustness":"degraded"}}])"));
  ASSERT_TRUE(seeded.ok()) << seeded.error().Message();
  auto volumes = client_->DynamicClient().Resource({"longhorn.io", "v1beta2", "volumes"}, "longhorn-system");
  // Named groups live under /apis/group/version, unlike the core group's /api/v1.
  EXPECT_EQ(volumes.CollectionPath(), "/apis/longhorn.io/v1beta2/namespaces/longhorn-system/volumes");
  auto list = volumes.List();
  ASSERT_TRUE(list.ok()) << list.error().Message();
  ASSERT_EQ(list->Items.size(), 1u);
  EXPECT_EQ(StringField(list->Items[0].as_object(), {"status", "robustness"}), "degraded");

  auto unknown =
      client_->DynamicClient().Resource({"longhorn.io", "v1beta1", "volumes"}, "longhorn-system").List();
  ASSERT_FALSE(unknown.ok());
  EXPECT_TRUE(IsNotFound(unknown.error()));
}

// Uses a second client whose kubeconfig holds a token the server refuses. Creating that client
// still succeeds; the refusal appears with the first request.
TEST_F(ResourceClientTest, ForbiddenUsersGetTheServersRefusal) {
  std::string path = (dir_ / "nobody").string();
  ASSERT_TRUE(server_.WriteKubeconfig(path, server_.ForbiddenToken()).ok());
  auto nobody = NewKubeClient(path, "");
  ASSERT_TRUE(nobody.ok());
  auto r = (*nobody)->RESTClient().Nodes().List();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(IsForbidden(r.error()));
  EXPECT_THAT(r.error().Message(), HasSubstr("forbidden"));
}

}  // namespace
}  // namespace tarvex::kube

namespace tarvex::kube {
namespace {

// "." and ".." would climb the request path where a proxy normalises it
// (the list of one namespace read as the list of all), "/" and "%" would
// split or re-encode it: each is refused before a request goes out, in the
// Go client's words.
template <class T>
util::Status StatusOf(const util::Result<T>& r) {
  // Drops the value and keeps the error, so that calls with different result types fit one table.
  return r.ok() ? util::Ok() : util::Status(r.error());
}

TEST_F(ResourceClientTest, NamesThatAreNoPathSegmentAreRefusedBeforeAnyRequest) {
  server_.ClearRequests();
  const GroupVersionResource backups{"velero.io", "v1", "backups"};
  // Building a client with a bad namespace does not fail; the refusal comes from the operation
  // called on it.
  auto in = [&](const std::string& ns) { return client_->DynamicClient().Resource(backups, ns); };
  auto exec = [&](const std::string& ns, const std::string& pod) {
    ExecRequest r;
    r.Namespace = ns;
    r.Pod = pod;
    r.Command = {"true"};
    return client_->RESTClient().Exec(r).Status;
  };
  // Update takes the name from metadata.name, so the bad name has to sit in the object itself.
  json::object obj =
      json::parse(R"({"apiVersion":"velero.io/v1","kind":"Backup","metadata":{"name":"."}})").as_object();
  // The calls run while this table is being built; the loop below only compares. "a%2F/" breaks
  // two rules and both are reported, slash first. "x/../y" is refused for its slash alone, as ".."
  // counts only when it is the whole segment.
  struct Case {
    const char* what;
    util::Status status;
    const char* want;
  } cases[] = {
      {"list", StatusOf(in("..").List()), "invalid namespace \"..\": [may not be '..']"},
      {"list pages", in("..").ListPages({}, [](ListPage&&) { return util::Ok(); }),
       "invalid namespace \"..\": [may not be '..']"},
      {"list stream", in(".").ListStream({}, [](std::string_view) { return true; }),
       "invalid namespace \".\": [may not be '.']"},
      {"watch", StatusOf(in("a/b").Watch()), "invalid namespace \"a/b\": [may not contain '/']"},
      {"create", StatusOf(in("a%2F/").Create(obj)),
       "invalid namespace \"a%2F/\": [may not contain '/' may not contain '%']"},
      {"get", StatusOf(in("velero").Get("..")), "invalid resource name \"..\": [may not be '..']"},
      {"update", StatusOf(in("velero").Update(obj)), "invalid resource name \".\": [may not be '.']"},
      {"delete", in("velero").Delete("x/../y"), "invalid resource name \"x/../y\": [may not contain '/']"},
      {"patch", StatusOf(in("velero").Patch("b", PatchType::Merge, "{}", "..")),
       "invalid subresource \"..\": [may not be '..']"},
      {"exec", exec("..", "pod"), "invalid namespace \"..\": [may not be '..']"},
      {"exec pod", exec("default", "%41"), "invalid resource name \"%41\": [may not contain '%']"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.status.ok()) << c.what;
    EXPECT_EQ(c.status.error().Message(), c.want) << c.what;
  }
  // Must be read before the last check, whose Get does go out to the server and is answered with
  // not found. The text after the expectation is evaluated only on failure, so front() is not
  // called on an empty list.
  auto sent = server_.Requests();
  EXPECT_TRUE(sent.empty()) << sent.front().method << " " << sent.front().target;
  // Dots inside a name are ordinary.
  EXPECT_TRUE(IsNotFound(in("velero").Get("nightly..1").error()));
}

}  // namespace
}  // namespace tarvex::kube
