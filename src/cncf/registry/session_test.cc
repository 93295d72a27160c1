// How the client picks its scheme and where its credentials may go, against
// small loopback servers that record what reaches them.

#include "cncf/registry/session.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include "registry/docker_registry.h"
#include "support/fake_clock.h"
#include "support/loopback_server.h"
#include "util/base64.h"
#include "util/timestamp.h"

namespace tarvex::cncf::registry {
namespace {

using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using tarvex::testing::ServerOptions;

constexpr const char* kPassword = "n0t-f0r-the-wire";

ServerOptions plainHTTP() {
  ServerOptions o;
  o.tls = false;
  return o;
}

ClientOptions testOptions() {
  ClientOptions o = DefaultClientOptions();
  o.Transport.UseEnvironmentProxy = false;
  return o;
}

RawResponse headResponse(int status, const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
  for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
  out += "Content-Length: 10\r\n\r\n";
  return RawResponse{out, false};
}

// A registry that asks for Basic credentials and serves everything.
RawResponse basicRegistry(const RawRequest& req) {
  if (req.headers.count("authorization") == 0)
    return MakeResponse(401, "{}", "application/json", {{"WWW-Authenticate", "Basic realm=\"r\""}});
  return MakeResponse(200, R"({"repositories":["app"]})");
}

bool sawPassword(const std::vector<RawRequest>& requests) {
  std::string encoded = util::Base64Encode(std::string("operator:") + kPassword);
  for (const auto& r : requests) {
    for (const auto& [k, v] : r.headers)
      if (v.find(encoded) != std::string::npos || v.find(kPassword) != std::string::npos) return true;
    if (r.target.find(kPassword) != std::string::npos) return true;
  }
  return false;
}

TEST(SchemeTest, HostTakenForRemoteIsHttpsOnlyAndNeverGetsThePassword) {
  LoopbackServer server(plainHTTP(), basicRegistry);
  ASSERT_TRUE(server.Start().ok());
  // The loopback decision taken as for a remote host, without leaving loopback.
  ClientOptions o = testOptions();
  o.IsLoopback = [](std::string_view) { return false; };
  std::string address = "127.0.0.1:" + std::to_string(server.Port());
  auto client = NewClientForCredentials(address, "operator", kPassword, o);

  auto tags = client->GetTags();
  ASSERT_FALSE(tags.ok());
  const std::string prefix =
      "failed to get catalog " + address + ": failed to get catalog from registry " + address +
      ": plain HTTP is not tried for 127.0.0.1, which is not a loopback host: Get \"https://" + address +
      "/v2/\": ";
  EXPECT_EQ(tags.error().Message().substr(0, prefix.size()), prefix) << tags.error().Message();
  auto deleted = client->DeleteTag("app:1");
  ASSERT_FALSE(deleted.ok());
  EXPECT_NE(deleted.error().Message().find("plain HTTP is not tried for 127.0.0.1"), std::string::npos);

  // Only TLS handshakes arrived: no HTTP request, so no credentials either.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_GE(server.Connections(), 2);
}

// The machine's own name, when the resolver maps it to 127.0.0.1: a name
// that reaches loopback but is not one by how it is written.
std::string loopbackResolvedHostName() {
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) != 0 || std::string(name) == "localhost") return "";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return "";
  bool loopback = true;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
    if (ntohl(in->sin_addr.s_addr) != INADDR_LOOPBACK) loopback = false;
  }
  freeaddrinfo(found);
  return loopback ? name : "";
}

TEST(SchemeTest, NameThatResolvesToLoopbackIsStillRemote) {
  std::string host = loopbackResolvedHostName();
  if (host.empty()) GTEST_SKIP() << "this machine's name does not resolve to 127.0.0.1 alone";
  LoopbackServer server(plainHTTP(), basicRegistry);
  ASSERT_TRUE(server.Start().ok());
  std::string address = host + ":" + std::to_string(server.Port());
  auto client = NewClientForCredentials(address, "operator", kPassword, testOptions());
  auto tags = client->GetTags();
  ASSERT_FALSE(tags.ok());
  EXPECT_NE(
      tags.error().Message().find("plain HTTP is not tried for " + host + ", which is not a loopback host"),
      std::string::npos)
      << tags.error().Message();
  EXPECT_TRUE(server.Requests().empty());
}

TEST(SchemeTest, LoopbackHostFallsBackToPlainHttp) {
  LoopbackServer server(plainHTTP(), basicRegistry);
  ASSERT_TRUE(server.Start().ok());
  auto client = NewClientForCredentials("127.0.0.1:" + std::to_string(server.Port()), "operator", kPassword,
                                        testOptions());
  auto catalog = client->getCatalog();
  ASSERT_TRUE(catalog.ok()) << catalog.error().Message();
  EXPECT_EQ(*catalog, std::vector<std::string>{"app"});
}

TEST(TokenRealmTest, PlainHttpRealmOnARemoteHostGetsNoCredentials) {
  struct Case {
    std::string realm;
    std::string error;
  } cases[] = {
      {"http://tokens.example.invalid/token",
       "cannot get a token for scope registry:catalog:* from http://tokens.example.invalid/token: refusing "
       "to send "
       "the registry credentials to token realm http://tokens.example.invalid/token: plain HTTP to a host "
       "that is "
       "not loopback"},
      {"ftp://tokens.example.invalid/token",
       "cannot get a token for scope registry:catalog:* from ftp://tokens.example.invalid/token: the "
       "registry's "
       "token realm ftp://tokens.example.invalid/token is not a URL: "},
  };
  for (const Case& c : cases) {
    LoopbackServer server(plainHTTP(), [&](const RawRequest&) {
      return MakeResponse(401, "{}", "application/json",
                          {{"WWW-Authenticate", "Bearer realm=\"" + c.realm +
                                                    "\",service=\"reg\",scope=\"registry:catalog:*\""}});
    });
    ASSERT_TRUE(server.Start().ok());
    auto client = NewClientForCredentials("127.0.0.1:" + std::to_string(server.Port()), "operator", kPassword,
                                          testOptions());
    auto tags = client->GetTags();
    ASSERT_FALSE(tags.ok()) << c.realm;
    EXPECT_NE(tags.error().Message().find(c.error), std::string::npos) << tags.error().Message();
    EXPECT_EQ(tags.error().Message().find(kPassword), std::string::npos);
    EXPECT_FALSE(sawPassword(server.Requests()));
  }
}

// A token service that stamps its tokens: the lifetime runs from
// issued_at, so a token it issued long ago is asked for again sooner.
TEST(TokenLifetimeTest, IssuedAtShortensTheReuseOfAToken) {
  // Every case runs on a fresh clock; all start where this one stands.
  const tarvex::testing::FakeClock start;
  struct Case {
    std::string name;
    std::string issued_at;  // empty: not in the answer
    size_t token_requests;  // after two listings 60 s apart
    std::string expires_in = "300";
  } cases[] = {
      {"no stamp: 300 s from the exchange", "", 1},
      {"issued 250 s ago: 50 s left", util::FormatRFC3339(start.WallNow() - std::chrono::seconds(250)), 2},
      {"issued later than asked: still 300 s",
       util::FormatRFC3339(start.WallNow() + std::chrono::seconds(100)), 1},
      {"unreadable stamp: 300 s from the exchange", "yesterday", 1},
      {"stamp older than the lifetime (clocks apart): 300 s from the exchange",
       util::FormatRFC3339(start.WallNow() - std::chrono::hours(2)), 1},
      // Past the nanosecond clock's range (1677 to 2262), and a lifetime
      // that would carry the deadline past it.
      {"stamp from year 1 (clocks apart): 300 s from the exchange", "0001-01-01T00:00:00Z", 1},
      {"stamp from year 9999 (later than asked): still 300 s", "9999-12-31T23:59:59Z", 1},
      {"lifetime of 2^63-1 s: reused", "", 1, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    tarvex::testing::FakeClock clock;
    std::string realm;
    LoopbackServer server(plainHTTP(), [&](const RawRequest& r) {
      if (r.target.rfind("/token", 0) == 0) {
        std::string body = R"({"token":"t0k3n","expires_in":)" + c.expires_in;
        if (!c.issued_at.empty()) body += R"(,"issued_at":")" + c.issued_at + "\"";
        return MakeResponse(200, body + "}");
      }
      if (r.headers.count("authorization") == 0) {
        return MakeResponse(401, "{}", "application/json",
                            {{"WWW-Authenticate", "Bearer realm=\"" + realm + "\",service=\"reg\""}});
      }
      return MakeResponse(200, R"({"repositories":[]})");
    });
    ASSERT_TRUE(server.Start().ok());
    realm = "http://127.0.0.1:" + std::to_string(server.Port()) + "/token";
    ClientOptions options = testOptions();
    options.Clock = &clock;
    auto client =
        NewClientForCredentials("127.0.0.1:" + std::to_string(server.Port()), "operator", kPassword, options);
    ASSERT_TRUE(client->GetTags().ok()) << c.name;
    clock.Advance(std::chrono::seconds(60));
    ASSERT_TRUE(client->GetTags().ok()) << c.name;
    size_t token_requests = 0;
    for (const auto& r : server.Requests()) token_requests += r.target.rfind("/token", 0) == 0 ? 1 : 0;
    EXPECT_EQ(token_requests, c.token_requests) << c.name;
  }
}

// The token service's answer names its token "token" or, as OAuth 2.0 does,
// "access_token"; the request carries the service, the scope and the
// credentials as Basic.
TEST(TokenAnswerTest, TokenOrAccessTokenIsSentAsBearer) {
  struct Case {
    std::string answer;
    std::string bearer;  // empty: the call fails with error
    std::string error;
  } cases[] = {
      {R"({"token":"tok-a","expires_in":300})", "Bearer tok-a", ""},
      {R"({"access_token":"tok-b"})", "Bearer tok-b", ""},
      {R"({"token":"tok-a","access_token":"tok-b"})", "Bearer tok-a", ""},
      {R"({"token":"","access_token":"tok-b"})", "Bearer tok-b", ""},
      {R"({"expires_in":300})", "", "the token service's answer holds no token"},
  };
  for (const Case& c : cases) {
    std::string realm, bearer, token_request, token_auth;
    LoopbackServer server(plainHTTP(), [&](const RawRequest& r) {
      if (r.target.rfind("/token", 0) == 0) {
        token_request = r.target;
        token_auth = r.headers.count("authorization") ? r.headers.at("authorization") : "";
        return MakeResponse(200, c.answer);
      }
      if (r.headers.count("authorization") == 0) {
        return MakeResponse(401, "{}", "application/json",
                            {{"WWW-Authenticate", "Bearer realm=\"" + realm + "\",service=\"my reg\""}});
      }
      bearer = r.headers.at("authorization");
      return MakeResponse(200, R"({"repositories":[]})");
    });
    ASSERT_TRUE(server.Start().ok());
    realm = "http://127.0.0.1:" + std::to_string(server.Port()) + "/token";
    auto tags = NewClientForCredentials("127.0.0.1:" + std::to_string(server.Port()), "operator", kPassword,
                                        testOptions())
                    ->GetTags();
    EXPECT_EQ(token_request, "/token?service=my%20reg&scope=registry%3Acatalog%3A%2A") << c.answer;
    EXPECT_EQ(token_auth, "Basic " + util::Base64Encode(std::string("operator:") + kPassword)) << c.answer;
    if (c.bearer.empty()) {
      ASSERT_FALSE(tags.ok()) << c.answer;
      EXPECT_NE(tags.error().Message().find(c.error), std::string::npos) << tags.error().Message();
    } else {
      ASSERT_TRUE(tags.ok()) << c.answer << ": " << tags.error().Message();
      EXPECT_EQ(bearer, c.bearer) << c.answer;
    }
  }
}

// An anonymous registry that pages the tags of "app" in threes.
class PagedTagsRegistry {
 public:
  PagedTagsRegistry() : server_(plainHTTP(), [this](const RawRequest& r) { return Answer(r); }) {}
  util::Status Start() { return server_.Start(); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  int Connections() const { return server_.Connections(); }
  std::string next_after_first;  // the Link of the first tags page

  RawResponse Answer(const RawRequest& r) {
    if (r.target == "/v2/") return MakeResponse(200, "{}");
    if (r.target == "/v2/_catalog") return MakeResponse(200, R"({"repositories":["app"]})");
    if (r.target == "/v2/app/tags/list")
      return MakeResponse(200, R"({"name":"app","tags":["1","2","3"]})", "application/json",
                          {{"Link", next_after_first}});
    if (r.target == "/v2/app/tags/list?last=3&n=3")
      return MakeResponse(200, R"({"name":"app","tags":["4","5","6"]})", "application/json",
                          {{"Link", "<http://" + Address() + "/v2/app/tags/list?last=6&n=3>; rel=\"next\""}});
    if (r.target == "/v2/app/tags/list?last=6&n=3")
      return MakeResponse(200, R"({"name":"app","tags":["7"]})");
    return MakeResponse(
        404, R"({"errors":[{"code":"NAME_UNKNOWN","message":"repository name not known to registry"}]})");
  }

 private:
  LoopbackServer server_;
};

TEST(PagingTest, TagPagesAreFollowedRelativeOrAbsolute) {
  PagedTagsRegistry registry;
  registry.next_after_first = R"(</v2/app/tags/list?last=3&n=3>; rel="next")";
  ASSERT_TRUE(registry.Start().ok());
  auto tags = NewClientForCredentials(registry.Address(), "", "", testOptions())->GetTags();
  ASSERT_TRUE(tags.ok()) << tags.error().Message();
  ASSERT_EQ(tags->Repositories.size(), 1u);
  EXPECT_EQ(tags->Repositories[0].Tags, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  // The refused HTTPS attempt, then one kept-alive connection for all six requests.
  EXPECT_EQ(registry.Connections(), 2);
}

TEST(PagingTest, PageOnAnotherHostOrARepeatedPageEndsTheListing) {
  PagedTagsRegistry registry;
  ASSERT_TRUE(registry.Start().ok());
  struct Case {
    std::string link;
    std::string error;
  } cases[] = {
      {R"(<https://elsewhere.example/v2/app/tags/list?last=3>; rel="next")",
       "the registry's next page https://elsewhere.example/v2/app/tags/list?last=3 is not on http://" +
           registry.Address()},
      {R"(</v2/app/tags/list>; rel="next")",
       "the registry sends page http://" + registry.Address() + "/v2/app/tags/list twice"},
  };
  for (const Case& c : cases) {
    registry.next_after_first = c.link;
    auto tags = NewClientForCredentials(registry.Address(), "", "", testOptions())->GetTags();
    ASSERT_FALSE(tags.ok()) << c.link;
    EXPECT_EQ(tags.error().Message(), "failed to list " + registry.Address() + "/app: " + c.error);
  }
}

TEST(DigestTest, ManifestWithoutDigestHeaderIsDeletedByTheDigestOfItsBody) {
  const std::string manifest =
      R"({"schemaVersion":2,"mediaType":"application/vnd.oci.image.manifest.v1+json"})";
  const std::string digest = tarvex::testing::Sha256Digest(manifest);
  LoopbackServer server(plainHTTP(), [&](const RawRequest& r) {
    if (r.target == "/v2/") return MakeResponse(200, "{}");
    if (r.method == "HEAD") return headResponse(200, {});
    if (r.method == "GET") return MakeResponse(200, manifest, "application/vnd.oci.image.manifest.v1+json");
    if (r.method == "DELETE" && r.target == "/v2/app/manifests/" + digest) return MakeResponse(202, "");
    return MakeResponse(404, R"({"errors":[{"code":"MANIFEST_UNKNOWN","message":"manifest unknown"}]})");
  });
  ASSERT_TRUE(server.Start().ok());
  auto deleted = NewClientForCredentials("127.0.0.1:" + std::to_string(server.Port()), "", "", testOptions())
                     ->DeleteTag("app:1");
  ASSERT_TRUE(deleted.ok()) << deleted.error().Message();
  std::vector<std::string> seen;
  for (const auto& r : server.Requests()) {
    seen.push_back(r.method + " " + r.target);
    if (r.target == "/v2/app/manifests/1") {
      EXPECT_EQ(r.headers.at("accept"),
                "application/vnd.docker.distribution.manifest.v2+json,"
                "application/vnd.docker.distribution.manifest.list.v2+json,"
                "application/vnd.oci.image.manifest.v1+json,application/vnd.oci.image.index.v1+json");
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /v2/", "HEAD /v2/app/manifests/1", "GET /v2/app/manifests/1",
                                            "DELETE /v2/app/manifests/" + digest}));
}

TEST(DigestTest, RefusedDeletionIsTheRegistrysReadableError) {
  const std::string digest = "sha256:" + std::string(64, 'b');
  LoopbackServer server(plainHTTP(), [&](const RawRequest& r) {
    if (r.target == "/v2/") return MakeResponse(200, "{}");
    if (r.method == "HEAD") return headResponse(200, {{"Docker-Content-Digest", digest}});
    return MakeResponse(405,
                        R"({"errors":[{"code":"UNSUPPORTED","message":"The operation is unsupported."}]})");
  });
  ASSERT_TRUE(server.Start().ok());
  std::string address = "127.0.0.1:" + std::to_string(server.Port());
  auto deleted = NewClientForCredentials(address, "", "", testOptions())->DeleteTag("app:1");
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error().Message(), "failed to delete digest " + digest + ": DELETE http://" + address +
                                           "/v2/app/manifests/" + digest +
                                           ": UNSUPPORTED: The operation is unsupported.");
}

}  // namespace
}  // namespace tarvex::cncf::registry
