#include "kube/rest_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "log/logger.h"
#include "support/captured_log.h"
#include "support/cert_gen.h"
#include "support/loopback_server.h"
#include "util/base64.h"

namespace tarvex::kube {
namespace {

using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using ::testing::HasSubstr;

struct Certs {
  tarvex::testing::CertKeyPair ca, server;
};

const Certs& TestCerts() {
  static const Certs certs = [] {
    Certs c;
    c.ca = *tarvex::testing::GenerateCA("rest-ca");
    tarvex::testing::CertRequest s;
    s.common_name = "apiserver";
    s.ip_addresses = {"127.0.0.1"};
    s.server_auth = true;
    c.server = *tarvex::testing::IssueCert(c.ca, s);
    return c;
  }();
  return certs;
}

std::string Header(const RawRequest& req, const std::string& name) {
  auto it = req.headers.find(name);
  return it == req.headers.end() ? "" : it->second;
}

// Echoes what arrived: the method, the path and the credentials.
RawResponse Echo(const RawRequest& req) {
  return MakeResponse(200, "{\"seen\":\"" + req.method + " " + req.target +
                               " auth=" + Header(req, "authorization") +
                               " enc=" + Header(req, "accept-encoding") + "\"}");
}

std::unique_ptr<LoopbackServer> Start(tarvex::testing::Handler handler, bool tls = true) {
  tarvex::testing::ServerOptions o;
  o.tls = tls;
  o.cert_pem = TestCerts().server.cert_pem;
  o.key_pem = TestCerts().server.key_pem;
  auto s = std::make_unique<LoopbackServer>(o, std::move(handler));
  EXPECT_TRUE(s->Start().ok());
  return s;
}

RestConfig Config(const std::string& host) {
  RestConfig c;
  c.Host = host;
  c.TLS.CAData = TestCerts().ca.cert_pem;
  c.BearerToken = "tok";
  return c;
}

std::string Seen(RestTransport& t, const std::string& method = "GET") {
  auto res = t.DoObject(method, "/api/v1/x", method == "GET" ? "" : "{}", "application/json");
  if (!res.ok()) return "error: " + res.error().Message();
  return std::string(res->at("seen").as_string());
}

std::string WithUser(const std::string& url, const std::string& user) {
  size_t at = url.find("://") + 3;
  return url.substr(0, at) + user + "@" + url.substr(at);
}

// As kubectl: the URL's user and password are Basic authentication in
// place of the token; over plain HTTP we send nothing and say so.
TEST(RestTransport, CredentialsInTheServerURLAreBasicOverTLSOnly) {
  auto server = Start(Echo);
  auto t = RestTransport::New(Config(WithUser(server->Url(), "uu:pp")));
  ASSERT_TRUE(t.ok()) << t.error().Message();
  EXPECT_EQ(Seen(**t), "GET /api/v1/x auth=Basic " + util::Base64Encode("uu:pp") + " enc=gzip");

  auto plain = Start(Echo, false);
  tarvex::testing::CapturedLog log(log::Level::Debug);
  auto p = RestTransport::New(Config(WithUser(plain->Url(), "uu:pp")));
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(Seen(**p), "GET /api/v1/x auth= enc=gzip");
  EXPECT_THAT(log.Text(), HasSubstr("the user and password in the server URL are not sent over plain HTTP"));
  EXPECT_THAT(log.Text(), ::testing::Not(HasSubstr("pp@")));
}

TEST(RestTransport, DisableCompressionAsksForNoGzip) {
  auto server = Start(Echo);
  RestConfig c = Config(server->Url());
  c.DisableCompression = true;
  auto t = RestTransport::New(c);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(Seen(**t), "GET /api/v1/x auth=Bearer tok enc=");
}

// A redirect within the server is followed (303 as a GET, 307 as it was);
// to another port, host or scheme it is not, and the error names where.
TEST(RestTransport, RedirectsAreFollowedOnlyWithinTheSameServer) {
  auto other = Start(Echo);
  std::string other_url = other->Url();
  auto server = Start([other_url](const RawRequest& req) -> RawResponse {
    if (req.target == "/api/v1/x" && req.method == "POST")
      return MakeResponse(303, "", "text/plain", {{"Location", "/moved/here"}});
    if (req.target == "/api/v1/x") return MakeResponse(307, "", "text/plain", {{"Location", "relative"}});
    if (req.target == "/api/v1/relative") return Echo(req);
    if (req.target == "/moved/here") return Echo(req);
    if (req.target == "/away") return MakeResponse(302, "", "text/plain", {{"Location", other_url + "/x"}});
    if (req.target == "/loop") return MakeResponse(302, "", "text/plain", {{"Location", "/loop"}});
    return MakeResponse(404, "{}");
  });
  auto t = RestTransport::New(Config(server->Url()));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(Seen(**t), "GET /api/v1/relative auth=Bearer tok enc=gzip");
  EXPECT_EQ(Seen(**t, "POST"), "GET /moved/here auth=Bearer tok enc=gzip");

  auto away = (*t)->Do("GET", "/away");
  ASSERT_FALSE(away.ok());
  EXPECT_EQ(away.error().Message(), "Get \"" + server->Url() + "/away\": redirect to \"" + other_url +
                                        "/x\" not followed: only redirects to the same scheme, host and "
                                        "port are followed");
  EXPECT_TRUE(other->Requests().empty());

  auto loop = (*t)->Do("GET", "/loop");
  ASSERT_FALSE(loop.ok());
  EXPECT_THAT(loop.error().Message(), HasSubstr("stopped after 10 redirects"));
}

}  // namespace
}  // namespace tarvex::kube
