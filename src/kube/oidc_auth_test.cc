#include "kube/oidc_auth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "encoding/yaml_reader.h"
#include "support/cert_gen.h"
#include "support/files.h"
#include "support/loopback_server.h"
#include "util/base64.h"

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;
using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using ::testing::HasSubstr;

constexpr long kNow = 1767225600;  // 2026-01-01T00:00:00Z
OIDCAuthProvider::Clock FixedClock() {
  return [] { return std::chrono::system_clock::from_time_t(kNow); };
}

std::string B64URL(const std::string& s) {
  std::string b = util::Base64Encode(s);
  while (!b.empty() && b.back() == '=') b.pop_back();
  for (auto& ch : b) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  return b;
}
std::string JWT(const std::string& claims) {
  return B64URL(R"({"alg":"RS256"})") + "." + B64URL(claims) + ".sig";
}
std::string JWTExpiring(long exp) { return JWT("{\"exp\":" + std::to_string(exp) + "}"); }

TEST(IDTokenValid, ValidOnlyMoreThanTenSecondsBeforeExpiry) {
  auto now = std::chrono::system_clock::from_time_t(kNow);
  struct Case {
    std::string token;
    std::string want;  // "valid", "expired" or the error
  };
  std::vector<Case> cases = {
      {JWTExpiring(kNow + 3600), "valid"},
      {JWTExpiring(kNow + 11), "valid"},
      {JWTExpiring(kNow + 10), "expired"},
      {JWTExpiring(kNow - 1), "expired"},
      {JWT("{\"exp\":1767229200.9}"), "valid"},
      {JWT("{\"sub\":\"x\"}"), "expired"},  // no exp: the zero time
      {"a.b", "ID Token is not a valid JWT"},
      {"a.b.c.d", "ID Token is not a valid JWT"},
      {"a.e30=.c", "illegal base64 data at input byte 3"},
  };
  for (const auto& c : cases) {
    auto valid = IDTokenValid(c.token, now);
    std::string got = !valid.ok() ? valid.error().Message() : *valid ? "valid" : "expired";
    EXPECT_EQ(got, c.want) << c.token;
  }
}

struct Issuer {
  std::mutex mu;
  std::vector<RawRequest> token_requests;
  int discoveries = 0;
  std::string answer;  // the token endpoint's JSON
  int status = 200;
};

class OIDCRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ca_ = *tarvex::testing::GenerateCA("oidc-test-ca");
    tarvex::testing::CertRequest s;
    s.common_name = "issuer";
    s.ip_addresses = {"127.0.0.1"};
    s.server_auth = true;
    auto server = *tarvex::testing::IssueCert(ca_, s);
    tarvex::testing::ServerOptions opts;
    opts.cert_pem = server.cert_pem;
    opts.key_pem = server.key_pem;
    issuer_ = std::make_shared<Issuer>();
    issuer_->answer = R"({"access_token":"at","token_type":"Bearer","refresh_token":"rt-2","id_token":")" +
                      JWTExpiring(kNow + 3600) + R"("})";
    auto state = issuer_;
    server_ = std::make_unique<LoopbackServer>(opts, [state](const RawRequest& req) -> RawResponse {
      std::lock_guard<std::mutex> lock(state->mu);
      std::string self = "https://" + req.headers.at("host");
      if (req.target == "/dex/.well-known/openid-configuration") {
        ++state->discoveries;
        return MakeResponse(
            200, R"({"issuer":")" + self + R"(/dex","token_endpoint":")" + self + R"(/dex/token"})");
      }
      if (req.target == "/dex/token" && req.method == "POST") {
        state->token_requests.push_back(req);
        return MakeResponse(state->status, state->answer);
      }
      return MakeResponse(404, "404 page not found\n", "text/plain");
    });
    ASSERT_TRUE(server_->Start().ok());
  }
  void TearDown() override { server_->Stop(); }

  AuthProviderConfig Config(const std::string& id_token, const std::string& refresh_token,
                            const std::string& path = "/dex") {
    AuthProviderConfig c;
    c.Name = "oidc";
    c.Config = {{"idp-issuer-url", server_->Url() + path},
                {"idp-certificate-authority-data", util::Base64Encode(ca_.cert_pem)},
                {"client-id", "kube cli"},
                {"client-secret", "s3cret"}};
    if (!id_token.empty()) c.Config["id-token"] = id_token;
    if (!refresh_token.empty()) c.Config["refresh-token"] = refresh_token;
    return c;
  }

  tarvex::testing::CertKeyPair ca_;
  std::shared_ptr<Issuer> issuer_;
  std::unique_ptr<LoopbackServer> server_;
  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
};

TEST_F(OIDCRefreshTest, RefreshesAnExpiredTokenAndWritesItBackOwnerOnly) {
  // The kubeconfig is reached through a link, which must stay a link.
  fs::path real = dir_ / "real-config";
  {
    std::ofstream out(real);
    out << "# managed by hand\ncurrent-context: c\nusers:\n- name: other\n  user: {token: keep-me}\n"
           "- name: dev\n  user:\n    auth-provider:\n      name: oidc\n      config: {stale: yes}\n";
  }
  chmod(real.c_str(), 0644);
  fs::path link = dir_ / "config";
  fs::create_symlink(real, link);

  std::string expired = JWTExpiring(kNow - 60);
  auto p = OIDCAuthProvider::New(Config(expired, "rt-1"), link.string(), "dev", FixedClock());
  ASSERT_TRUE(p.ok()) << p.error().Message();
  auto token = (*p)->IDToken();
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(*token, JWTExpiring(kNow + 3600));

  ASSERT_EQ(issuer_->token_requests.size(), 1u);
  const RawRequest& req = issuer_->token_requests[0];
  EXPECT_EQ(req.body, "grant_type=refresh_token&refresh_token=rt-1");
  EXPECT_EQ(req.headers.at("authorization"), "Basic " + util::Base64Encode("kube+cli:s3cret"));
  EXPECT_EQ(req.headers.at("content-type"), "application/x-www-form-urlencoded");

  EXPECT_TRUE(fs::is_symlink(link));
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(real);
  std::stringstream text;
  text << in.rdbuf();
  auto doc = encoding::ParseYAML(text.str());
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  const auto& users = doc->Find("users")->Items();
  EXPECT_EQ(users[0].Find("user")->Find("token")->AsString(), "keep-me");
  const encoding::Node* cfg = users[1].Find("user")->Find("auth-provider")->Find("config");
  EXPECT_EQ(cfg->Find("id-token")->AsString(), JWTExpiring(kNow + 3600));
  EXPECT_EQ(cfg->Find("refresh-token")->AsString(), "rt-2");
  EXPECT_EQ(cfg->Find("client-id")->AsString(), "kube cli");
  EXPECT_EQ(cfg->Find("stale"), nullptr);  // the config is replaced whole, as the Go client does
  EXPECT_EQ(doc->Find("current-context")->AsString(), "c");

  // The new token is kept: no second trip to the issuer.
  ASSERT_TRUE((*p)->IDToken().ok());
  EXPECT_EQ(issuer_->token_requests.size(), 1u);
  EXPECT_EQ(issuer_->discoveries, 1);
}

// A hostile issuer's huge token would make a kubeconfig too large to read
// again: refused before writing, the file left byte for byte as it was.
TEST_F(OIDCRefreshTest, AnOversizedRefreshedTokenIsRefusedAndTheFileKept) {
  fs::path config = dir_ / "config";
  const std::string before =
      "users:\n- name: dev\n  user:\n    auth-provider:\n      name: oidc\n      config: {stale: yes}\n";
  std::ofstream(config) << before;
  std::string huge(64 * 1024 + 1, 'a');
  for (const std::string& answer :
       {R"({"access_token":"at","token_type":"Bearer","id_token":")" + huge + R"("})",
        R"({"access_token":"at","token_type":"Bearer","refresh_token":")" + huge + R"(","id_token":")" +
            JWTExpiring(kNow + 3600) + R"("})"}) {
    issuer_->answer = answer;
    auto p =
        OIDCAuthProvider::New(Config(JWTExpiring(kNow - 60), "rt-1"), config.string(), "dev", FixedClock());
    ASSERT_TRUE(p.ok()) << p.error().Message();
    auto token = (*p)->IDToken();
    ASSERT_FALSE(token.ok());
    EXPECT_THAT(token.error().Message(), ::testing::HasSubstr("is 65537 bytes, more than 65536"));
    EXPECT_THAT(token.error().Message(), ::testing::Not(::testing::HasSubstr("aaaa")));
    std::ifstream in(config);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), before);
  }
}

TEST_F(OIDCRefreshTest, AValidTokenIsSentWithoutAskingTheIssuer) {
  auto p = OIDCAuthProvider::New(Config(JWTExpiring(kNow + 600), "rt-1"), "", "dev", FixedClock());
  ASSERT_TRUE(p.ok());
  auto token = (*p)->IDToken();
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(*token, JWTExpiring(kNow + 600));
  EXPECT_EQ(server_->Requests().size(), 0u);
}

TEST_F(OIDCRefreshTest, FailuresReadAsTheGoClientsAndSendNothingInTheClear) {
  struct Case {
    std::string name;
    AuthProviderConfig config;
    int status;
    std::string answer;
    std::string want;
  };
  std::string ok_answer = issuer_->answer;
  AuthProviderConfig plain = Config("", "rt-1");
  plain.Config["idp-issuer-url"] = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/dex";
  std::vector<Case> cases = {
      {"no refresh token", Config(JWTExpiring(kNow - 1), ""), 200, ok_answer,
       "No valid id-token, and cannot refresh without refresh-token"},
      {"refused grant", Config("", "rt-1"), 400, R"({"error":"invalid_grant","error_description":"expired"})",
       "failed to refresh token: oauth2: \"invalid_grant\" \"expired\""},
      {"no id_token", Config("", "rt-1"), 200, R"({"access_token":"at","token_type":"Bearer"})",
       "token response did not contain an id_token, either the scope \"openid\" wasn't requested upon login, "
       "or the provider doesn't support id_tokens as part of the refresh response"},
      {"no access_token", Config("", "rt-1"), 200, R"({"id_token":"x"})",
       "failed to refresh token: oauth2: server response missing access_token"},
      {"no discovery", Config("", "rt-1", "/elsewhere"), 200, ok_answer,
       "oidc: failed to query metadata endpoint 404 Not Found: \"404 page not found\\n\""},
      {"plain http issuer", plain, 200, ok_answer,
       "oidc: refusing to send credentials to \"http://127.0.0.1:"},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard<std::mutex> lock(issuer_->mu);
      issuer_->status = c.status;
      issuer_->answer = c.answer;
    }
    size_t before = server_->Requests().size();
    auto p = OIDCAuthProvider::New(c.config, "", "dev", FixedClock());
    ASSERT_TRUE(p.ok()) << c.name;
    auto token = (*p)->IDToken();
    ASSERT_FALSE(token.ok()) << c.name;
    EXPECT_THAT(token.error().Message(), HasSubstr(c.want)) << c.name;
    if (c.name == "plain http issuer") {
      EXPECT_EQ(server_->Requests().size(), before) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvex::kube
