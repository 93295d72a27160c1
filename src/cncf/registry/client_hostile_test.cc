// The client against registries that answer as an attacker would: answers
// that inflate without end, listings that never end, error texts of any
// length, and names that would steer the terminal. Each is refused or cut
// with an error that names the registry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "cncf/registry/answers.h"
#include "cncf/registry/client.h"
#include "support/fake_clock.h"
#include "support/loopback_server.h"

namespace tarvex::cncf::registry {
namespace {

using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// A JSON answer of more than kMaxAnswerBytes once inflated, a few KiB on
// the wire: {"<key>":["a","a",...]} (a token answer's key is "token").
RawResponse gzipBomb(const std::string& key) {
  std::string body = "{\"" + key + "\":[";
  while (body.size() <= kMaxAnswerBytes) body += "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",";
  body += "\"a\"]}";
  return MakeResponse(200, tarvex::testing::Gzip(body), "application/json", {{"Content-Encoding", "gzip"}});
}

ClientOptions testOptions() {
  ClientOptions o = DefaultClientOptions();
  o.Transport.UseEnvironmentProxy = false;
  return o;
}

// A plain HTTP registry on loopback whose answers the test writes; /v2/
// always answers, with a Bearer challenge when tokens is set.
class HostileRegistry {
 public:
  using Answer = std::function<RawResponse(const RawRequest&)>;
  explicit HostileRegistry(Answer answer, bool tokens = false)
      : answer_(std::move(answer)),
        tokens_(tokens),
        server_(
            [] {
              tarvex::testing::ServerOptions o;
              o.tls = false;
              return o;
            }(),
            [this](const RawRequest& r) { return Serve(r); }) {}
  util::Status Start() { return server_.Start(); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  std::unique_ptr<Client> NewClient() const {
    return NewClientForCredentials(Address(), "", "", testOptions());
  }
  size_t TokenRequests() const {
    size_t n = 0;
    for (const auto& r : server_.Requests()) n += r.target.rfind("/token", 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  RawResponse Serve(const RawRequest& r) {
    if (tokens_ && r.target.rfind("/token", 0) != 0 && r.headers.count("authorization") == 0) {
      return MakeResponse(
          401, "{}", "application/json",
          {{"WWW-Authenticate", "Bearer realm=\"http://" + Address() + "/token\",service=\"reg\""}});
    }
    if (r.target == "/v2/") return MakeResponse(200, "{}");
    return answer_(r);
  }

  Answer answer_;
  bool tokens_;
  LoopbackServer server_;
};

TEST(HostileRegistryTest, AnAnswerThatInflatesPastTheBoundIsRefusedNamingItsURL) {
  const std::string too_large = "net/http: response body too large: more than 4194304 bytes";
  struct Case {
    std::string name;
    std::string bombed;  // the target that answers with the bomb
    bool tokens;
    bool deleting;
    std::string error;  // after the registry's address
  } cases[] = {
      {"catalog", "/v2/_catalog", false, false,
       ": failed to get catalog from registry ADDR: Get \"http://ADDR/v2/_catalog\": " + too_large},
      {"tag list", "/v2/app/tags/list", false, false,
       "/app: Get \"http://ADDR/v2/app/tags/list\": " + too_large},
      {"token", "/token", true, false, ": failed to get catalog from registry ADDR: cannot get a token"},
      {"manifest", "/v2/app/manifests/1", false, true,
       "Get \"http://ADDR/v2/app/manifests/1\": " + too_large},
  };
  for (const Case& c : cases) {
    HostileRegistry registry(
        [&](const RawRequest& r) {
          if (r.target.rfind(c.bombed, 0) == 0)
            return gzipBomb(c.name == "catalog" ? "repositories" : "tags");
          if (r.target == "/token?service=reg&scope=registry%3Acatalog%3A%2A")
            return MakeResponse(200, R"({"token":"t"})");
          if (r.target == "/v2/_catalog") return MakeResponse(200, R"({"repositories":["app"]})");
          // A HEAD without a digest: the client asks with GET.
          if (r.method == "HEAD") return MakeResponse(200, "");
          return MakeResponse(404, R"({"errors":[{"code":"NAME_UNKNOWN","message":"unknown"}]})");
        },
        c.tokens);
    ASSERT_TRUE(registry.Start().ok());
    std::string addr = registry.Address();
    std::string want = c.error;
    for (size_t at; (at = want.find("ADDR")) != std::string::npos;) want.replace(at, 4, addr);
    if (c.deleting) {
      auto deleted = registry.NewClient()->DeleteTag("app:1");
      ASSERT_FALSE(deleted.ok()) << c.name;
      EXPECT_THAT(deleted.error().Message(), HasSubstr(want)) << c.name;
      continue;
    }
    auto tags = registry.NewClient()->GetTags();
    ASSERT_FALSE(tags.ok()) << c.name;
    EXPECT_THAT(tags.error().Message(), HasSubstr(want)) << c.name;
    if (c.tokens) {
      EXPECT_THAT(tags.error().Message(),
                  HasSubstr("/token?service=reg&scope=registry%3Acatalog%3A%2A\": " + too_large));
    }
  }
}

// A registry that links every page to a new one, or fills its pages with
// names: the listing stops at its bound with an error, never cut short.
TEST(HostileRegistryTest, AListingThatNeverEndsStopsAtItsBound) {
  struct Case {
    std::string name;
    size_t names_per_page;
    std::string error;
  } cases[] = {
      {"endless pages", 1, "goes on past 10000 pages"},
      {"endless names", 4000, "holds more than 1000000 names"},
  };
  for (const Case& c : cases) {
    std::atomic<int> page{0};
    std::string names;
    for (size_t i = 0; i < c.names_per_page; ++i)
      names += std::string(i ? "," : "") + "\"app" + std::to_string(i) + "\"";
    HostileRegistry registry([&](const RawRequest&) {
      int n = ++page;
      return MakeResponse(200, "{\"repositories\":[" + names + "]}", "application/json",
                          {{"Link", "</v2/_catalog?last=" + std::to_string(n) + ">; rel=\"next\""}});
    });
    ASSERT_TRUE(registry.Start().ok());
    auto tags = registry.NewClient()->GetTags();
    ASSERT_FALSE(tags.ok()) << c.name;
    EXPECT_EQ(tags.error().Message(), "failed to get catalog " + registry.Address() +
                                          ": failed to get catalog from registry " + registry.Address() +
                                          ": the registry's listing http://" + registry.Address() +
                                          "/v2/_catalog " + c.error)
        << c.name;
    EXPECT_LE(page.load(), kMaxListPages) << c.name;
  }
}

// Many repositories, each within the bound: the tags of all of them are
// bounded as one listing is.
TEST(HostileRegistryTest, TagsOfManyRepositoriesAreBoundedTogether) {
  std::string catalog, tags;
  for (int i = 0; i < 300; ++i) catalog += std::string(i ? "," : "") + "\"app" + std::to_string(i) + "\"";
  for (int i = 0; i < 4000; ++i) tags += std::string(i ? "," : "") + "\"t" + std::to_string(i) + "\"";
  HostileRegistry registry([&](const RawRequest& r) {
    if (r.target == "/v2/_catalog") return MakeResponse(200, "{\"repositories\":[" + catalog + "]}");
    return MakeResponse(200, "{\"tags\":[" + tags + "]}");
  });
  ASSERT_TRUE(registry.Start().ok());
  auto listed = registry.NewClient()->GetTags();
  ASSERT_FALSE(listed.ok());
  // 250 repositories of 4,000 tags reach the bound; the next one passes it.
  EXPECT_EQ(listed.error().Message(), "failed to list " + registry.Address() +
                                          "/app250: the registry holds more than 1000000 tags in all");
}

// An error text of any length becomes a line of a few KiB, however the
// registry sends it: as the message of its error document, or as a body
// that is not one (then only its first 64 KiB are read at all).
TEST(HostileRegistryTest, AnErrorTextOfAnyLengthIsCutInTheMessage) {
  const std::string long_message(30000, 'm');
  const std::string huge(1 << 20, 'h');
  const std::string huge_document = R"({"errors":[{"code":"UNKNOWN","message":")" + huge + "\"}]}";
  struct Case {
    std::string name;
    RawResponse answer;
    size_t more;  // the bytes the message says it left out
  } cases[] = {
      {"long message",
       MakeResponse(500, R"({"errors":[{"code":"UNKNOWN","message":")" + long_message + "\"}]}"),
       std::string("UNKNOWN: ").size() + long_message.size() - 4096},
      {"huge error document", MakeResponse(500, huge_document), huge_document.size() - 512},
      {"huge page", MakeResponse(500, huge, "text/html"), huge.size() - 512},
  };
  for (const Case& c : cases) {
    HostileRegistry registry([&](const RawRequest& r) {
      if (r.target == "/v2/_catalog") return MakeResponse(200, R"({"repositories":["app"]})");
      return c.answer;
    });
    ASSERT_TRUE(registry.Start().ok());
    auto tags = registry.NewClient()->GetTags();
    ASSERT_FALSE(tags.ok()) << c.name;
    const std::string& text = tags.error().Message();
    EXPECT_THAT(text, ::testing::StartsWith("failed to list " + registry.Address() + "/app: GET http://" +
                                            registry.Address() + "/v2/app/tags/list: "))
        << c.name;
    EXPECT_LT(text.size(), 4096u + 200u) << c.name;
    EXPECT_THAT(text, EndsWith("... (" + std::to_string(c.more) + " more bytes)")) << c.name;
  }
}

// Names that would print a terminal escape or a forged row, a path
// separator in a tag, a name far past the grammar's length: the listing
// ends, naming the registry and the name, escaped.
TEST(HostileRegistryTest, NamesOutsideTheGrammarEndTheListing) {
  struct Case {
    std::string catalog, tags;
    std::string error;  // after "failed to list ADDR/app: " or "parsing repo "
  } cases[] = {
      {R"(["app"])", R"(["1.0\u001b]0;PWNED\u0007\u001b[2J"])",
       "the registry lists tag \"1.0\\x1b]0;PWNED\\a\\x1b[2J\", which is not a valid tag name"},
      {R"(["app"])", R"(["ok", "2.0\nlib\tFAKE"])",
       "the registry lists tag \"2.0\\nlib\\tFAKE\", which is not a valid tag name"},
      {R"(["app"])", R"(["../../v2"])", "the registry lists tag \"../../v2\", which is not a valid tag name"},
      {R"(["app"])", R"([")" + std::string(129, 't') + R"("])",
       "the registry lists tag \"" + std::string(129, 't') + "\", which is not a valid tag name"},
      {R"(["lib\tFAKE"])", "[]", "\"ADDR/lib\\tFAKE\": repository name \"lib\\tFAKE\" of reference"},
      {R"([")" + std::string(300, 'r') + R"("])", "[]",
       "\"ADDR/" + std::string(64, 'r') +
           "... (236 more bytes)\": the registry lists a repository name of 300 "
           "bytes, longer than 255"},
  };
  for (const Case& c : cases) {
    HostileRegistry registry([&](const RawRequest& r) {
      if (r.target == "/v2/_catalog") return MakeResponse(200, "{\"repositories\":" + c.catalog + "}");
      return MakeResponse(200, "{\"tags\":" + c.tags + "}");
    });
    ASSERT_TRUE(registry.Start().ok());
    std::string want = c.error;
    for (size_t at; (at = want.find("ADDR")) != std::string::npos;) want.replace(at, 4, registry.Address());
    auto tags = registry.NewClient()->GetTags();
    ASSERT_FALSE(tags.ok()) << c.error;
    EXPECT_THAT(tags.error().Message(), HasSubstr(want));
    EXPECT_THAT(tags.error().Message(), HasSubstr(registry.Address()));
  }
}

// Lifetimes and stamps that no clock can hold (a lifetime of 2^63 seconds,
// a stamp in year 1 or 9999) neither overflow nor make every request ask
// for a token of its own: the token is reused while the listing runs.
TEST(HostileRegistryTest, TokenLifetimesPastWhatAClockHoldsAreBounded) {
  struct Case {
    std::string answer;
  } cases[] = {
      {R"({"token":"t","expires_in":9223372036854775807})"},
      {R"({"token":"t","expires_in":300,"issued_at":"0001-01-01T00:00:00Z"})"},
      {R"({"token":"t","expires_in":300,"issued_at":"9999-12-31T23:59:59Z"})"},
  };
  for (const Case& c : cases) {
    tarvex::testing::FakeClock clock;
    HostileRegistry registry(
        [&](const RawRequest& r) {
          if (r.target.rfind("/token", 0) == 0) return MakeResponse(200, c.answer);
          return MakeResponse(200, R"({"repositories":[]})");
        },
        true);
    ASSERT_TRUE(registry.Start().ok());
    ClientOptions o = testOptions();
    o.Clock = &clock;
    auto client = NewClientForCredentials(registry.Address(), "", "", o);
    ASSERT_TRUE(client->GetTags().ok()) << c.answer;
    clock.Advance(std::chrono::seconds(60));
    ASSERT_TRUE(client->GetTags().ok()) << c.answer;
    EXPECT_EQ(registry.TokenRequests(), 1u) << c.answer;
  }
}

}  // namespace
}  // namespace tarvex::cncf::registry
