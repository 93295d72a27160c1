/*
 * Runs a live KubeServer on loopback TLS and checks what its clients see, from status bodies,
 * discovery and lists to watches, patches, exec and hooks. The fixture starts a fresh server and
 * an admin client for each test, so objects, tokens and hooks do not carry over. Most requests
 * pass through Call() and Json(), which record a failure and return an empty value so that the
 * test can go on. Where HTTP is not the point, tests set or read state directly on the KubeServer.
 * Callbacks given to the server run on its threads, so tests guard shared data with a mutex or
 * read it after the reply.
 */
#include "kubeserver/kube_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <set>
#include <thread>

#include "kubeserver/test_client.h"
#include "support/files.h"

namespace tarvex::kubeserver {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;

// The error code keeps parse from throwing: bad input fails the test and yields null. Only 300
// characters are printed, so that a long list does not flood the log.
json::value Parse(const std::string& s) {
  boost::system::error_code ec;
  json::value v = json::parse(s, ec);
  EXPECT_FALSE(ec) << "not JSON: " << s.substr(0, 300);
  return v;
}

class KubeServerTest : public ::testing::Test {
 protected:
  // The port and the certificates exist only after Start(), so the client is built here and not
  // with the member. A failed ASSERT in SetUp keeps the test body from running. The empty last
  // credential is the token: the admin is known by certificate.
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    admin_ =
        std::make_unique<TestClient>("127.0.0.1", server_.Port(),
                                     ClientCredentials{server_.CA().cert_pem, server_.AdminCert().cert_pem,
                                                       server_.AdminCert().key_pem, ""});
  }

  // For requests that must get an answer, whatever its status. A transport error fails the test
  // and gives a default response; a test that expects a broken connection calls admin_ directly.
  ClientResponse Call(const std::string& method, const std::string& target, const std::string& body = "",
                      const std::string& content_type = "application/json",
                      const std::map<std::string, std::string>& headers = {}) {
    auto r = admin_->Request(method, target, body, content_type, headers);
    // error() is asked for only when there is one, since the message is built on success too if
    // the check itself fails.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().Message());
    return r.ok() ? *r : ClientResponse{};
  }

  // Returns a mutable object by value so that tests can use []: a missing key then reads as null
  // and fails the comparison, where at() would throw.
  json::object Json(const ClientResponse& r) {
    json::value v = Parse(r.body);
    return v.is_object() ? v.get_object() : json::object();
  }

  // name and labels are pasted into the JSON text as they are, so labels must be a JSON object.
  // The ASSERT ends only this helper; the calling test carries on.
  void MakeConfigMap(const std::string& ns, const std::string& name, const std::string& labels = "{}") {
    auto r = Call("POST", "/api/v1/namespaces/" + ns + "/configmaps",
                  R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":")" + name + R"(","labels":)" +
                      labels + R"(},"data":{"k":"v"}})");
    ASSERT_EQ(r.status, 201) << r.body;
  }

  // Declared before the client, so the client is destroyed first and the server is still up at
  // that point.
  KubeServer server_;
  std::unique_ptr<TestClient> admin_;
};

// A script that starts the server in the background waits for the
// kubeconfig to exist; an older one at the same path must give way to the
// new one whole, and nothing may be left beside it.
TEST_F(KubeServerTest, KubeconfigReplacesAnOlderOneWholeAndOwnerOnly) {
  testing::TempDir dir;
  // The old content names port 1, so it cannot equal the new text by chance.
  std::string path = dir.Write("kc", "server: https://127.0.0.1:1\n");
  ASSERT_TRUE(server_.WriteKubeconfig(path).ok());
  EXPECT_EQ(testing::ReadFile(path), server_.Kubeconfig());
  auto perms = std::filesystem::status(path).permissions();
  // Comparing under the full mask demands exactly 0600; an extra group or other bit fails as much
  // as a missing owner bit.
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // Proves that the .partial file was renamed and not copied.
  EXPECT_EQ(names, std::vector<std::string>{"kc"});

  // The directory does not exist, so opening the partial file fails, and that has to come back as
  // an error.
  auto missing = server_.WriteKubeconfig(dir.Path("no-such-dir/kc"));
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error().Message(), HasSubstr("cannot write kubeconfig"));
}

// Covers the three shapes Seed accepts: an array, an object with items and a single object. The
// first case counts to 1, as the object before it is complete. A kind of 5 is treated like a
// missing one, and a lone object has index 0.
TEST_F(KubeServerTest, RefusesASeedObjectWithoutKindOrAPIVersionByItsIndex) {
  struct Case {
    const char* seed;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{
           {R"([{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"a"}},
                {"apiVersion":"v1","metadata":{"name":"b"}}])",
            "seed object 1: \"kind\" must be a non-empty text"},
           {R"({"items":[{"apiVersion":"v1","kind":5,"metadata":{"name":"a"}}]})",
            "seed object 0: \"kind\" must be a non-empty text"},
           {R"({"kind":"Namespace","metadata":{"name":"a"}})",
            "seed object 0: \"apiVersion\" must be a non-empty text"},
       }) {
    auto status = server_.Seed(Parse(c.seed));
    ASSERT_FALSE(status.ok()) << c.seed;
    // The whole message is compared, since index and field are what lead a user to the faulty
    // entry.
    EXPECT_EQ(status.error().Message(), c.want) << c.seed;
  }
}

TEST_F(KubeServerTest, WritesStatusBodiesAsTheRealServer) {
  auto r = Call("GET", "/api/v1/namespaces/default/pods/x");
  EXPECT_EQ(r.status, 404);
  // Compared as text and not parsed, so the order of the fields counts too, as does the absence of
  // any others.
  EXPECT_EQ(
      r.body,
      R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":"pods \"x\" not found",)"
      R"("reason":"NotFound","details":{"name":"x","kind":"pods"},"code":404})");
  r = Call("GET", "/apis/apps/v1/namespaces/default/deployments/web");
  // A core resource is named plainly, as pods above; one from a named group carries the group
  // after a dot, and details gains a group field.
  EXPECT_EQ(Json(r)["message"], "deployments.apps \"web\" not found");
  EXPECT_EQ(Json(r)["details"].as_object()["group"], "apps");
}

TEST_F(KubeServerTest, AuthenticatesByCertificateOrTokenAndRefusesOthers) {
  // Trusts the server's CA but offers neither certificate nor token. The TLS handshake must still
  // succeed, so that the refusal arrives as an HTTP 401 with a Status body.
  TestClient anonymous("127.0.0.1", server_.Port(), ClientCredentials{server_.CA().cert_pem, "", "", ""});
  auto r = anonymous.Request("GET", "/api/v1/namespaces");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(r->body,
            R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":"Unauthorized",)"
            R"("reason":"Unauthorized","code":401})");

  // The client just refused with 401 can fetch this file, because served files need no
  // authentication.
  std::string url = server_.ServeFile("/downloads/restore-log.gz", "payload", "application/gzip");
  EXPECT_EQ(url, server_.Url() + "/downloads/restore-log.gz");
  auto file = anonymous.Request("GET", "/downloads/restore-log.gz");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, "payload");
  EXPECT_EQ(file->headers["content-type"], "application/gzip");

  TestClient wrong_token("127.0.0.1", server_.Port(),
                         ClientCredentials{server_.CA().cert_pem, "", "", "nope"});
  // An unknown token is 401, not 403: the server does not know who is asking.
  EXPECT_EQ(wrong_token.Request("GET", "/api/v1/namespaces")->status, 401);

  // Added while the server runs, and valid from the next request.
  server_.AddToken("s3cret", "ops");
  TestClient by_token("127.0.0.1", server_.Port(),
                      ClientCredentials{server_.CA().cert_pem, "", "", "s3cret"});
  EXPECT_EQ(by_token.Request("GET", "/api/v1/namespaces")->status, 200);

  // A known user who may do nothing gets 403, and the message spells out the decision. A GET on a
  // collection counts as list; on a named object it counts as get, with the name quoted. Nodes
  // have no namespace, hence the cluster scope wording.
  TestClient nobody("127.0.0.1", server_.Port(),
                    ClientCredentials{server_.CA().cert_pem, "", "", server_.ForbiddenToken()});
  r = nobody.Request("GET", "/api/v1/namespaces/default/pods");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(
      Json(*r)["message"],
      "pods is forbidden: User \"kubeserver-nobody\" cannot list resource \"pods\" in API group \"\" in the "
      "namespace \"default\"");
  r = nobody.Request("GET", "/api/v1/nodes/n1");
  EXPECT_EQ(
      Json(*r)["message"],
      "nodes \"n1\" is forbidden: User \"kubeserver-nobody\" cannot get resource \"nodes\" in API group \"\" "
      "at the cluster scope");

  auto cert = server_.IssueClientCert("alice", {"devs"});
  ASSERT_TRUE(cert.ok());
  std::vector<AccessRequest> seen;
  // The authorizer runs on the server's threads, so what it collects needs a lock.
  std::mutex mu;
  // Replaces the default rule, so alice needs no grant of her own: everything but delete is
  // allowed.
  server_.SetAuthorizer([&](const AccessRequest& a) {
    std::lock_guard lock(mu);
    seen.push_back(a);
    return a.verb != "delete";
  });
  TestClient alice("127.0.0.1", server_.Port(),
                   ClientCredentials{server_.CA().cert_pem, cert->cert_pem, cert->key_pem, ""});
  EXPECT_EQ(alice.Request("GET", "/api/v1/namespaces/default")->status, 200);
  EXPECT_EQ(alice.Request("DELETE", "/api/v1/namespaces/default")->status, 403);
  // One authorizer call for each of alice's two requests. An ASSERT, because the lines below index
  // into seen.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].user, "alice");
  // Contains leaves room for other groups beside the one in the certificate.
  EXPECT_THAT(seen[0].groups, ::testing::Contains("devs"));
  EXPECT_EQ(seen[1].resource, "namespaces");
  EXPECT_EQ(seen[1].name, "default");
}

TEST_F(KubeServerTest, ServesDiscoveryForBuiltInAndRegisteredKinds) {
  // Registered after Start(), so the checks below show that discovery follows the catalogue of a
  // running server.
  server_.RegisterResource(ResourceType{
      "argoproj.io", "v1alpha1", "Application", "applications", true, "", {"app", "apps"}, {}, {"status"}});
  auto core = Json(Call("GET", "/api/v1"));
  EXPECT_EQ(core["kind"], "APIResourceList");
  std::set<std::string> names;
  for (const auto& r : core["resources"].as_array()) names.insert(std::string(r.at("name").as_string()));
  // pods/exec is in the list because a subresource has its own entry in discovery.
  for (const char* n :
       {"pods", "pods/exec", "nodes", "namespaces", "secrets", "configmaps", "services", "serviceaccounts"}) {
    EXPECT_EQ(names.count(n), 1u) << n;
  }
  auto groups = Json(Call("GET", "/apis"));
  std::set<std::string> group_names;
  for (const auto& g : groups["groups"].as_array()) group_names.insert(std::string(g.at("name").as_string()));
  // Checks only for a subset, so that further built-in groups do not break the test.
  EXPECT_THAT(group_names, ::testing::IsSupersetOf({"apps", "rbac.authorization.k8s.io", "argoproj.io"}));
  auto app = Json(Call("GET", "/apis/argoproj.io/v1alpha1"));
  EXPECT_EQ(app["groupVersion"], "argoproj.io/v1alpha1");
  EXPECT_EQ(app["resources"].as_array()[0].at("kind"), "Application");
  EXPECT_EQ(Call("GET", "/apis/nothere.io/v1").status, 404);

  // The aggregated form, in which one reply carries the resources of the groups. The header offers
  // plain JSON as a fallback, so the returned content type is what shows which form the server
  // chose.
  auto agg = Call(
      "GET", "/apis", "", "",
      {{"Accept", "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList,application/json"}});
  EXPECT_EQ(agg.headers["content-type"],
            "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList");
  auto aggj = Json(agg);
  EXPECT_EQ(aggj["kind"], "APIGroupDiscoveryList");
  // The position of the group is not relied on. Without this flag the test would pass if no item
  // matched and the checks inside never ran.
  bool found = false;
  for (const auto& item : aggj["items"].as_array()) {
    if (item.at("metadata").at("name") == "argoproj.io") {
      const auto& res = item.at("versions").as_array()[0].at("resources").as_array()[0].as_object();
      EXPECT_EQ(res.at("resource"), "applications");
      EXPECT_EQ(res.at("scope"), "Namespaced");
      found = true;
    }
  }
  EXPECT_TRUE(found);
  auto version = Json(Call("GET", "/version"));
  // The default of ServerOptions::git_version.
  EXPECT_EQ(version["gitVersion"], "v1.32.0");
}

TEST_F(KubeServerTest, CreatesObjectsWithServerFieldsAndDetectsConflicts) {
  auto r =
      Call("POST", "/api/v1/namespaces/default/pods",
           R"({"apiVersion":"v1","kind":"Pod","metadata":{"generateName":"job-"},"spec":{"containers":[]}})");
  ASSERT_EQ(r.status, 201) << r.body;
  auto pod = Json(r);
  auto& md = pod["metadata"].as_object();
  std::string name(md["name"].as_string());
  EXPECT_THAT(name, ::testing::StartsWith("job-"));
  // The four characters of job- and five generated ones.
  EXPECT_EQ(name.size(), 9u);
  // The usual UUID text: 32 hex digits and 4 hyphens.
  EXPECT_EQ(md["uid"].as_string().size(), 36u);
  EXPECT_FALSE(md["creationTimestamp"].as_string().empty());
  EXPECT_EQ(md["namespace"], "default");
  std::string rv(md["resourceVersion"].as_string());

  MakeConfigMap("default", "second");
  auto cm = Json(Call("GET", "/api/v1/namespaces/default/configmaps/second"));
  // Compared as numbers, since as text 10 would sort before 9. The pod and the config map are of
  // different kinds, so this also shows that versions rise across the whole store.
  EXPECT_GT(std::stoull(std::string(cm["metadata"].as_object()["resourceVersion"].as_string())),
            std::stoull(rv));

  // The name is taken by the config map made above.
  EXPECT_EQ(Json(Call("POST", "/api/v1/namespaces/default/configmaps",
                      R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":"second"}})"))["reason"],
            "AlreadyExists");
  // The refusal is about the namespace, not the config map: it must exist before anything can be
  // created in it.
  EXPECT_EQ(Json(Call("POST", "/api/v1/namespaces/missing/configmaps",
                      R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":"a"}})"))["message"],
            "namespaces \"missing\" not found");

  // An update carrying an old resourceVersion loses.
  pod["metadata"].as_object()["labels"] = json::object{{"a", "b"}};
  // pod still carries the version it got when it was created, and nothing has changed it since, so
  // this update goes through.
  auto ok = Call("PUT", "/api/v1/namespaces/default/pods/" + name, json::serialize(pod));
  ASSERT_EQ(ok.status, 200) << ok.body;
  // The same body once more. The first PUT moved the stored version on, so the one in pod is now
  // old.
  auto stale = Call("PUT", "/api/v1/namespaces/default/pods/" + name, json::serialize(pod));
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(
      std::string(Json(stale)["message"].as_string()),
      "Operation cannot be fulfilled on pods \"" + name +
          "\": the object has been modified; please apply your changes to the latest version and try again");
  EXPECT_EQ(Json(stale)["reason"], "Conflict");
}

TEST_F(KubeServerTest, DeletingANamespaceTakesItsObjectsUnlessHeld) {
  // Both namespaces start out alike, each with one config map; only the second is held.
  for (const char* ns : {"one", "two"}) {
    ASSERT_EQ(
        Call("POST", "/api/v1/namespaces",
             std::string(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":")") + ns + R"("}})")
            .status,
        201);
    MakeConfigMap(ns, "cm");
  }
  EXPECT_EQ(Call("DELETE", "/api/v1/namespaces/one").status, 200);
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/one").status, 404);
  // Nobody deleted the config map itself; it went with its namespace.
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/one/configmaps/cm").status, 404);

  // Has to come before the DELETE, which would otherwise remove the namespace at once, as it did
  // for one.
  server_.HoldNamespace("two");
  EXPECT_EQ(Call("DELETE", "/api/v1/namespaces/two").status, 200);
  auto ns = Json(Call("GET", "/api/v1/namespaces/two"));
  EXPECT_EQ(ns["status"].as_object()["phase"], "Terminating");
  // While the namespace is Terminating its objects can still be read, but new ones are refused
  // with 403.
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/two/configmaps/cm").status, 200);
  auto refused = Call("POST", "/api/v1/namespaces/two/configmaps",
                      R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":"late"}})");
  EXPECT_EQ(refused.status, 403);
  EXPECT_THAT(Json(refused)["message"].as_string().c_str(), HasSubstr("because it is being terminated"));
  // Finishes the deletion asked for earlier, without a second DELETE.
  server_.ReleaseNamespace("two");
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/two").status, 404);
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/two/configmaps/cm").status, 404);
}

TEST_F(KubeServerTest, ListsWithSelectorsAndPages) {
  // Names run from cm-100 to cm-124, and i counts from 0 to 24, which makes 13 even and 12 odd
  // ones.
  for (int i = 0; i < 25; ++i) {
    MakeConfigMap("default", "cm-" + std::to_string(100 + i),
                  i % 2 ? R"({"parity":"odd"})" : R"({"parity":"even"})");
  }
  // %3D is an encoded equals sign, so the selector reads parity=odd.
  auto odd = Json(Call("GET", "/api/v1/namespaces/default/configmaps?labelSelector=parity%3Dodd"));
  EXPECT_EQ(odd["kind"], "ConfigMapList");
  EXPECT_EQ(odd["items"].as_array().size(), 12u);
  // The plus signs must be decoded as spaces, giving parity notin (odd). The path names no
  // namespace and so lists all of them.
  auto notin = Json(Call("GET", "/api/v1/configmaps?labelSelector=parity+notin+(odd)"));
  EXPECT_EQ(notin["items"].as_array().size(), 13u);

  std::set<std::string> seen;
  std::string cont;
  int pages = 0;
  // 25 objects at 10 a page come as 10, 10 and 5, so the third page has no continue token. The
  // limit on pages ends the loop should the token never run out. The token is put into the URL
  // unescaped, so it must need no escaping.
  do {
    auto page = Json(Call(
        "GET", "/api/v1/namespaces/default/configmaps?limit=10" + (cont.empty() ? "" : "&continue=" + cont)));
    ++pages;
    for (const auto& item : page["items"].as_array()) {
      seen.insert(std::string(item.at("metadata").at("name").as_string()));
    }
    auto& md = page["metadata"].as_object();
    cont = md.contains("continue") ? std::string(md["continue"].as_string()) : "";
    if (pages == 1) {
      // 25 less the 10 on the first page.
      EXPECT_EQ(md["remainingItemCount"], 15);
    }
  } while (!cont.empty() && pages < 10);
  EXPECT_EQ(pages, 3);
  // The set drops repeats, so 25 distinct names means that no page skipped an object.
  EXPECT_EQ(seen.size(), 25u);
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/default/configmaps?continue=garbage").status, 400);
}

TEST_F(KubeServerTest, AppliesAndPatches) {
  const std::string path = "/api/v1/namespaces/default/configmaps/applied";
  const std::string yaml = "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: applied\ndata:\n  a: \"1\"\n";
  // An apply must say who applies. Without fieldManager it is refused with 422, and the next call
  // creates the object from the same YAML.
  auto missing = Call("PATCH", path, yaml, "application/apply-patch+yaml");
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(
      Json(missing)["message"],
      "PatchOptions.meta.k8s.io \"\" is invalid: fieldManager: Required value: is required for apply patch");
  // Applying to a name that does not exist creates it, hence 201; the second apply finds it and
  // returns 200.
  EXPECT_EQ(Call("PATCH", path + "?fieldManager=test", yaml, "application/apply-patch+yaml").status, 201);
  // Names only b, and a is expected to stay: the applied fields are merged into the stored data.
  auto again = Call("PATCH", path + "?fieldManager=test&force=true",
                    "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: applied\ndata:\n  b: \"2\"\n",
                    "application/apply-patch+yaml");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(Json(again)["data"], Parse(R"({"a":"1","b":"2"})"));

  // In a merge patch null removes a key, so a goes and c is added, while b, which is not
  // mentioned, stays.
  auto merged = Call("PATCH", path, R"({"data":{"a":null,"c":"3"}})", "application/merge-patch+json");
  EXPECT_EQ(Json(merged)["data"], Parse(R"({"b":"2","c":"3"})"));
  auto strategic =
      Call("PATCH", path, R"({"metadata":{"labels":{"x":"y"}}})", "application/strategic-merge-patch+json");
  EXPECT_EQ(Json(strategic)["metadata"].as_object()["labels"], Parse(R"({"x":"y"})"));
  // The operations are a list of steps with paths into the object: b is replaced, then c removed,
  // which leaves b alone.
  auto jp = Call("PATCH", path,
                 R"([{"op":"replace","path":"/data/b","value":"9"},{"op":"remove","path":"/data/c"}])",
                 "application/json-patch+json");
  EXPECT_EQ(Json(jp)["data"], Parse(R"({"b":"9"})"));
  // Unlike an apply, a merge patch needs an existing object.
  EXPECT_EQ(Call("PATCH", "/api/v1/namespaces/default/configmaps/none", "{}", "application/merge-patch+json")
                .status,
            404);
  // The content type decides how a patch is read, so an unknown one is refused with 415.
  EXPECT_EQ(Call("PATCH", path, "{}", "text/plain").status, 415);
}

TEST_F(KubeServerTest, WatchesFromTheStartFromAVersionAndReportsExpiry) {
  MakeConfigMap("default", "a");
  MakeConfigMap("default", "b");
  auto list = Json(Call("GET", "/api/v1/namespaces/default/configmaps"));
  // Marks the point after a and b were made; the watches below resume from it.
  std::string rv(list["metadata"].as_object()["resourceVersion"].as_string());

  // Without a resourceVersion the watch begins with the objects that exist, as ADDED events. The 2
  // is the number of lines to read, since the stream would otherwise stay open.
  auto initial = admin_->StreamLines("/api/v1/namespaces/default/configmaps?watch=true", 2);
  ASSERT_TRUE(initial.ok());
  ASSERT_EQ(initial->size(), 2u);
  EXPECT_EQ(Parse((*initial)[0]).at("type"), "ADDED");
  EXPECT_EQ(Parse((*initial)[1]).at("object").at("metadata").at("name"), "b");

  ASSERT_EQ(Call("DELETE", "/api/v1/namespaces/default/configmaps/a").status, 200);
  MakeConfigMap("default", "c");
  // Uses the older path form with /watch/ in it. Starting from rv, only what came later is
  // replayed: the deletion of a and the creation of c, but not b.
  auto resumed = admin_->StreamLines("/api/v1/watch/namespaces/default/configmaps?resourceVersion=" + rv, 2);
  ASSERT_TRUE(resumed.ok());
  ASSERT_EQ(resumed->size(), 2u);
  EXPECT_EQ(Parse((*resumed)[0]).at("type"), "DELETED");
  EXPECT_EQ(Parse((*resumed)[0]).at("object").at("metadata").at("name"), "a");
  EXPECT_EQ(Parse((*resumed)[1]).at("type"), "ADDED");
  EXPECT_EQ(Parse((*resumed)[1]).at("object").at("metadata").at("name"), "c");

  // Events that happen while a watch is open arrive on it.
  std::thread writer([&] {
    // The version in the watch request is read on the main thread, and the write must come after
    // that. If the watch itself opens later than the write, it still gets the event, because it
    // starts from that version.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    MakeConfigMap("default", "live");
  });
  // The empty labelSelector has to select everything, not nothing.
  auto live = admin_->StreamLines("/api/v1/namespaces/default/configmaps?watch=1&resourceVersion=" +
                                      std::to_string(server_.Store().CurrentVersion()) + "&labelSelector=",
                                  1);
  // Joined before the first ASSERT: returning early with the thread still joinable would end the
  // whole test program.
  writer.join();
  ASSERT_TRUE(live.ok());
  ASSERT_EQ(live->size(), 1u);
  EXPECT_EQ(Parse((*live)[0]).at("object").at("metadata").at("name"), "live");

  // A list delivered as a watch. The objects come as events, and a bookmark with the
  // initial-events-end annotation tells the client that it now has them all.
  auto listed = admin_->StreamLines(
      "/api/v1/namespaces/default/configmaps?watch=true&sendInitialEvents=true&allowWatchBookmarks=true"
      "&resourceVersionMatch=NotOlderThan",
      4);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 4u);  // b, c, live, then the end of the initial events
  auto bookmark = Parse((*listed)[3]);
  EXPECT_EQ(bookmark.at("type"), "BOOKMARK");
  EXPECT_EQ(bookmark.at("object").at("metadata").at("annotations").at("k8s.io/initial-events-end"), "true");

  // Drops the kept events, so that rv can no longer be resumed from.
  server_.Store().CompactHistory();
  // Five lines are asked for and one must come, so the server has to end the stream after the
  // error. The 410 is inside an ERROR event, where a watching client looks for it.
  auto expired =
      admin_->StreamLines("/api/v1/namespaces/default/configmaps?watch=true&resourceVersion=" + rv, 5);
  ASSERT_TRUE(expired.ok());
  ASSERT_EQ(expired->size(), 1u);
  auto ev = Parse((*expired)[0]);
  EXPECT_EQ(ev.at("type"), "ERROR");
  EXPECT_EQ(ev.at("object").at("code"), 410);
  EXPECT_EQ(ev.at("object").at("reason"), "Expired");
  EXPECT_THAT(std::string(ev.at("object").at("message").as_string()),
              ::testing::StartsWith("too old resource version: " + rv));
}

TEST_F(KubeServerTest, PrintsTablesWhenAsked) {
  // The status is seeded along with the pod, as no controller is there to fill it in. One of one
  // container is ready, which gives the 1/1 below.
  ASSERT_TRUE(
      server_
          .Seed(Parse(R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":"web","namespace":"default"},
    "spec":{"containers":[{"name":"c"}]},"status":{"phase":"Running",
    "containerStatuses":[{"name":"c","ready":true,"restartCount":2}]}})"))
          .ok());
  // Asks for the printed form that kubectl get uses, with plain JSON as the fallback.
  auto r = Call("GET", "/api/v1/namespaces/default/pods", "", "",
                {{"Accept", "application/json;as=Table;v=v1;g=meta.k8s.io,application/json"}});
  auto table = Json(r);
  EXPECT_EQ(table["kind"], "Table");
  std::vector<std::string> cols;
  for (const auto& c : table["columnDefinitions"].as_array()) cols.emplace_back(c.at("name").as_string());
  EXPECT_THAT(cols, ::testing::ElementsAre("Name", "Ready", "Status", "Restarts", "Age"));
  const auto& row = table["rows"].as_array()[0].as_object();
  EXPECT_EQ(row.at("cells").as_array()[0], "web");
  EXPECT_EQ(row.at("cells").as_array()[1], "1/1");
  EXPECT_EQ(row.at("cells").as_array()[2], "Running");
  // A number in the cell, not text. Age is left unchecked, since it depends on when the test runs.
  EXPECT_EQ(row.at("cells").as_array()[3], 2);
  // A row carries only the metadata of its object, not the whole pod.
  EXPECT_EQ(row.at("object").at("kind"), "PartialObjectMetadata");
}

TEST_F(KubeServerTest, AdmissionControllersAndFaultsApply) {
  // Returning a status refuses the request with exactly that code and message; nullopt lets it
  // through.
  server_.SetAdmission([](const AdmissionRequest& r) -> std::optional<ApiStatus> {
    if (r.operation == "CREATE" && r.name == "blocked") {
      return ApiStatus{403, "Forbidden", "admission webhook \"policy\" denied the request: no", "", "",
                       "",  {}};
    }
    return std::nullopt;
  });
  auto refused = Call("POST", "/api/v1/namespaces/default/configmaps",
                      R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":"blocked"}})");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(Json(refused)["message"], "admission webhook \"policy\" denied the request: no");

  // The controller runs on the server's own thread, so the test waits on this condition instead of
  // sleeping.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Controller c;
  c.plural = "configmaps";
  c.run = [&](KubeServer& s, const std::string&, const json::object& obj) {
    (void)s.ModifyObject("v1", "ConfigMap", "default", std::string(obj.at("metadata").at("name").as_string()),
                         [](json::object& o, bool) {
                           // as_object needs data to be there, and MakeConfigMap puts it in.
                           o["data"].as_object()["seen"] = "yes";
                           return util::Ok();
                         });
    // Set after ModifyObject has returned, so that the GET below is sure to find the change.
    std::lock_guard lock(mu);
    done = true;
    cv.notify_all();
  };
  // Added before the config map is made, because the controllers are looked up when the event
  // arrives.
  server_.AddController(c);
  MakeConfigMap("default", "watched");
  {
    std::unique_lock lock(mu);
    // The predicate covers the case where the controller finished before the wait began.
    cv.wait(lock, [&] { return done; });
  }
  EXPECT_EQ(Json(Call("GET", "/api/v1/namespaces/default/configmaps/watched"))["data"].as_object()["seen"],
            "yes");

  // The trailing 1 is how many requests the fault hits: the first GET gets 503 and the second
  // succeeds.
  server_.AddFault(Fault{"GET", "/api/v1/namespaces/default/secrets", std::chrono::milliseconds(0), 503,
                         "try later", false, 1});
  auto faulted = Call("GET", "/api/v1/namespaces/default/secrets");
  EXPECT_EQ(faulted.status, 503);
  EXPECT_EQ(Json(faulted)["reason"], "ServiceUnavailable");
  EXPECT_EQ(Call("GET", "/api/v1/namespaces/default/secrets").status, 200);
  // An empty method fits any request, and -1 keeps the fault in place until ClearFaults(). The
  // connection ends without an answer, so the request goes through admin_ and not Call(), which
  // would count that as a failure.
  server_.AddFault(Fault{"", "/api/v1/nodes", std::chrono::milliseconds(0), 0, "", true, -1});
  EXPECT_FALSE(admin_->Request("GET", "/api/v1/nodes").ok());
  server_.ClearFaults();
  EXPECT_EQ(Call("GET", "/api/v1/nodes").status, 200);
}

TEST_F(KubeServerTest, ExecRunsRegisteredHandlersOverWebSocket) {
  ASSERT_TRUE(
      server_
          .Seed(Parse(R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":"db","namespace":"default"},
    "spec":{"containers":[{"name":"postgres"},{"name":"sidecar"}]}})"))
          .ok());
  // Written by the handler on a server thread and read only after Exec has returned.
  ExecRequest got;
  // Matches on the start of the command, so psql alone covers psql -c with its argument.
  server_.AddExecHandler(ExecMatch{"default", "db", {"psql"}, true}, [&](const ExecRequest& r) {
    got = r;
    // Echoes standard input and returns exit code 3, so that each output channel has something to
    // check.
    return ExecResult{"out:" + r.stdin_data, "warn\n", 3, std::chrono::milliseconds(0)};
  });
  std::string chosen;
  // Each command parameter is one argument, and the plus sign in the last is a space. Two protocol
  // versions are offered, and the server must pick the first.
  auto frames = admin_->Exec(
      "/api/v1/namespaces/default/pods/db/"
      "exec?command=psql&command=-c&command=select+1&stdin=true&stdout=true&stderr=true",
      "v5.channel.k8s.io,v4.channel.k8s.io", "input", &chosen);
  ASSERT_TRUE(frames.ok()) << frames.error().Message();
  EXPECT_EQ(chosen, "v5.channel.k8s.io");
  // The query names no container, so the first one of the pod is used.
  EXPECT_EQ(got.container, "postgres");
  EXPECT_THAT(got.command, ::testing::ElementsAre("psql", "-c", "select 1"));
  // Channel 1 is standard output, 2 standard error and 3 the final status, which carries the exit
  // code as the text of a cause.
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].channel, 1);
  EXPECT_EQ((*frames)[0].data, "out:input");
  EXPECT_EQ((*frames)[1].channel, 2);
  EXPECT_EQ((*frames)[2].channel, 3);
  auto status = Parse((*frames)[2].data);
  EXPECT_EQ(status.at("status"), "Failure");
  EXPECT_EQ(status.at("reason"), "NonZeroExitCode");
  EXPECT_EQ(status.at("details").at("causes").as_array()[0], Parse(R"({"reason":"ExitCode","message":"3"})"));

  // Here only v4 is offered, so v4 must be chosen. The registered handler wants psql, so this
  // command matches none and ends with 126.
  frames = admin_->Exec("/api/v1/namespaces/default/pods/db/exec?command=true&container=sidecar&stdout=true",
                        "v4.channel.k8s.io", "", &chosen);
  ASSERT_TRUE(frames.ok());
  EXPECT_EQ(chosen, "v4.channel.k8s.io");
  ASSERT_EQ(frames->size(), 2u);  // no handler: a message on stderr, then the status
  EXPECT_THAT((*frames)[0].data, HasSubstr("no exec handler"));
  EXPECT_EQ(Parse((*frames)[1].data).at("details").at("causes").as_array()[0].at("message"), "126");

  // The pod has no such container, so the exec as a whole fails and gives no frames.
  auto bad = admin_->Exec("/api/v1/namespaces/default/pods/db/exec?command=true&container=nope",
                          "v4.channel.k8s.io", "", &chosen);
  EXPECT_FALSE(bad.ok());
}

TEST_F(KubeServerTest, ReadyMadeControllersRollADeploymentOut) {
  // Both are needed: one makes pods for the Deployment, the other makes those pods ready, and only
  // then can the Deployment report ready replicas.
  server_.AddController(PodsBecomeRunning(std::chrono::milliseconds(10)));
  server_.AddController(DeploymentsCreatePods(std::chrono::milliseconds(10)));
  ASSERT_TRUE(server_
                  .CreateObject(Parse(R"({"apiVersion":"apps/v1","kind":"Deployment",
      "metadata":{"name":"api","namespace":"default"},"spec":{"replicas":2,
      "selector":{"matchLabels":{"app":"api"}},"template":{"metadata":{"labels":{"app":"api"}},
      "spec":{"containers":[{"name":"api","image":"api:1"}]}}}})")
                                    .as_object())
                  .ok());
  // Follow the deployment from its creation until it reports both replicas ready.
  auto ready = [](const std::string& line) {
    auto ev = json::parse(line);
    // The first events come before any status is written, so the fields are looked for before they
    // are read; at() would throw.
    const auto* status = ev.at("object").as_object().if_contains("status");
    return status != nullptr && status->as_object().contains("readyReplicas") &&
           status->at("readyReplicas") == 2;
  };
  // Names no version, so the watch starts with the Deployment as it is now and cannot miss a
  // rollout that is already done. The 100 bounds the number of lines.
  auto lines = admin_->StreamLines("/apis/apps/v1/namespaces/default/deployments?watch=true", 100, ready);
  ASSERT_TRUE(lines.ok());
  ASSERT_FALSE(lines->empty());
  // The stream may also have ended at the line limit, so the last line is checked again.
  EXPECT_TRUE(ready(lines->back()));
  auto pods = server_.ListObjects("v1", "Pod", "default");
  ASSERT_TRUE(pods.ok());
  ASSERT_EQ(pods->size(), 2u);
  for (const auto& p : *pods) {
    EXPECT_EQ(p.at("status").at("phase"), "Running");
    // The label comes from the pod template, not from the Deployment itself.
    EXPECT_EQ(p.at("metadata").at("labels").at("app"), "api");
  }
}

std::string Gunzip(const std::string& data) {
  z_stream zs{};
  // 15 is the largest window, and adding 16 tells zlib to expect a gzip header and trailer.
  inflateInit2(&zs, 15 + 16);
  std::string out;
  char buf[65536];
  // next_in is not const in zlib's default interface; inflate only reads from it.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  int rc;
  // Empties the buffer after each round until inflate reports the end of the stream or an error.
  // Output cut short by an error then fails in Parse().
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    // avail_out is what was left unused, so the difference is what this round produced.
    out.append(buf, sizeof buf - zs.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&zs);
  return out;
}

TEST_F(KubeServerTest, ServesTenThousandNodesWholeAndPaged) {
  json::array nodes;
  // Starting at 10000 gives all names five digits, so sorting them as text is the same as sorting
  // by number.
  for (int i = 0; i < 10000; ++i) {
    nodes.push_back(
        json::object{{"apiVersion", "v1"},
                     {"kind", "Node"},
                     {"metadata", json::object{{"name", "node-" + std::to_string(10000 + i)},
                                               {"labels", json::object{{"zone", i % 3 ? "a" : "b"}}}}}});
  }
  ASSERT_TRUE(server_.Seed(nodes).ok());
  auto whole = Call("GET", "/api/v1/nodes", "", "", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(whole.headers["content-encoding"], "gzip");
  auto all = Parse(Gunzip(whole.body));
  EXPECT_EQ(all.at("items").as_array().size(), 10000u);
  // A whole list is sent while it is encoded; it reads as the same list
  // whether compressed or not, and as the pages do together.
  auto plain = Call("GET", "/api/v1/nodes");
  EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
  // Covers the list's resourceVersion too, which is equal because nothing is written between the
  // two requests.
  EXPECT_EQ(Parse(plain.body), all);
  EXPECT_EQ(all.at("kind"), "NodeList");
  EXPECT_FALSE(all.at("metadata").at("resourceVersion").as_string().empty());

  json::array paged;
  std::string cont;
  int pages = 0;
  do {
    // 10000 nodes at 500 a page make 20 pages. The bound of 100 only keeps the loop from running
    // on.
    auto page = Json(Call("GET", "/api/v1/nodes?limit=500" + (cont.empty() ? "" : "&continue=" + cont)));
    for (auto& item : page["items"].as_array()) paged.push_back(item);
    auto& md = page["metadata"].as_object();
    cont = md.contains("continue") ? std::string(md["continue"].as_string()) : "";
    ++pages;
  } while (!cont.empty() && pages < 100);
  // Compares content and order, so a node that is repeated, skipped or out of place between pages
  // shows up.
  EXPECT_EQ(paged, all.at("items"));
  EXPECT_EQ(pages, 20);
  // A small whole list is sent in one piece with its length.
  auto few = Call("GET", "/api/v1/nodes?labelSelector=zone%3Dnone", "", "", {{"Accept-Encoding", "gzip"}});
  // gzip was offered, but a reply this small goes out uncompressed.
  EXPECT_EQ(few.headers.count("content-encoding"), 0u);
  EXPECT_EQ(few.headers["content-length"], std::to_string(few.body.size()));
  EXPECT_EQ(Json(few)["items"].as_array().size(), 0u);
}

TEST_F(KubeServerTest, SecretsAreStoredAsTheAPIServerStoresThem) {
  // stringData takes plain text: the server encodes it, so v becomes dg==, and merges it into data
  // beside the value that came encoded.
  auto r = Call("POST", "/api/v1/namespaces/default/secrets",
                R"({"apiVersion":"v1","kind":"Secret","metadata":{"name":"s"},"data":{"a":"YQ=="},
                    "stringData":{"k":"v"}})");
  ASSERT_EQ(r.status, 201) << r.body;
  // Read from the store and not over HTTP, so this is what was kept and not how a reply shows it.
  auto stored = server_.GetObject("v1", "Secret", "default", "s");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->at("data"), Parse(R"({"a":"YQ==","k":"dg=="})"));
  // The request gave no type, so the server fills in the default.
  EXPECT_EQ(stored->at("type"), "Opaque");
  EXPECT_FALSE(stored->contains("stringData"));
}

}  // namespace
}  // namespace tarvex::kubeserver
