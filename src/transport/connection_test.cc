// How connections are opened: HTTPS proxies, the name a certificate is
// checked against, which certificates end a chain, and the bound on
// looking a host up.

#include "transport/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/cert_gen.h"
#include "support/loopback_server.h"
#include "support/tls_proxy.h"
#include "transport/host_lookup.h"
#include "transport/http_client.h"
#include "transport/websocket.h"

namespace tarvex::transport {
namespace {

using tarvex::testing::CertKeyPair;
using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using ::testing::HasSubstr;

struct Certs {
  CertKeyPair ca, server, proxy, other_ca, stranger_proxy;
};

CertKeyPair Issue(const CertKeyPair& ca, const std::string& cn) {
  tarvex::testing::CertRequest r;
  r.common_name = cn;
  r.ip_addresses = {"127.0.0.1"};
  r.dns_names = {"localhost"};
  r.server_auth = true;
  return *tarvex::testing::IssueCert(ca, r);
}

const Certs& TestCerts() {
  static const Certs certs = [] {
    Certs c;
    c.ca = *tarvex::testing::GenerateCA("conn-ca");
    c.server = Issue(c.ca, "server");
    c.proxy = Issue(c.ca, "proxy");
    c.other_ca = *tarvex::testing::GenerateCA("other-ca");
    c.stranger_proxy = Issue(c.other_ca, "stranger");
    return c;
  }();
  return certs;
}

RawResponse Echo(const RawRequest& req) {
  std::string enc = req.headers.count("accept-encoding") ? req.headers.at("accept-encoding") : "none";
  return MakeResponse(200, req.method + " " + req.target + " encoding=" + enc, "text/plain");
}

std::unique_ptr<LoopbackServer> StartServer(bool tls = true) {
  tarvex::testing::ServerOptions o;
  o.tls = tls;
  o.cert_pem = TestCerts().server.cert_pem;
  o.key_pem = TestCerts().server.key_pem;
  auto s = std::make_unique<LoopbackServer>(o, Echo);
  EXPECT_TRUE(s->Start().ok());
  return s;
}

ClientOptions Trusting() {
  ClientOptions o;
  o.TLS.CAPEM = TestCerts().ca.cert_pem;
  o.UseEnvironmentProxy = false;
  return o;
}

std::string WithUser(const std::string& url, const std::string& user) {
  return url.substr(0, 8) + user + "@" + url.substr(8);
}

// TLS to the proxy, verified against the same roots as the server, then
// the tunnel and TLS to the server inside it; the proxy sees "pu:".
TEST(HTTPSProxy, TunnelsThroughTLSToAVerifiedProxy) {
  auto server = StartServer();
  testing::TLSProxy proxy(TestCerts().proxy.cert_pem, TestCerts().proxy.key_pem);
  ASSERT_TRUE(proxy.Start().ok());
  ClientOptions o = Trusting();
  o.ProxyURL = WithUser(proxy.Url(), "pu");
  HttpClient client(o);
  for (int i = 0; i < 2; ++i) {
    auto res = client.Do({"GET", server->Url() + "/via-tls-proxy", {}, ""});
    ASSERT_TRUE(res.ok()) << res.error().Message();
    EXPECT_EQ(res->Body, "GET /via-tls-proxy encoding=gzip");
  }
  // The second request went over the kept tunnel.
  ASSERT_EQ(proxy.Targets().size(), 1u);
  EXPECT_EQ(proxy.Targets()[0], "127.0.0.1:" + std::to_string(server->Port()));
  EXPECT_EQ(proxy.AuthHeaders()[0], "Basic cHU6");

  // A plain-http server is asked through the proxy in absolute form.
  auto plain = StartServer(false);
  auto res = client.Do({"GET", plain->Url() + "/plain", {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->Body, "GET " + plain->Url() + "/plain encoding=gzip");
}

// The exec sub-resource's upgrade takes the same tunnel (its stream is the
// TLS inside the TLS to the proxy).
TEST(HTTPSProxy, AWebSocketUpgradeGoesThroughTheTunnel) {
  tarvex::testing::ServerOptions o;
  o.cert_pem = TestCerts().server.cert_pem;
  o.key_pem = TestCerts().server.key_pem;
  LoopbackServer server(o, [](const RawRequest& req) {
    return MakeResponse(403, "{\"upgrade\":\"" + req.headers.at("upgrade") + "\"}");
  });
  ASSERT_TRUE(server.Start().ok());
  testing::TLSProxy proxy(TestCerts().proxy.cert_pem, TestCerts().proxy.key_pem);
  ASSERT_TRUE(proxy.Start().ok());
  ClientOptions opts = Trusting();
  opts.ProxyURL = proxy.Url();
  WebSocketRequest req;
  req.URL = "wss://127.0.0.1:" + std::to_string(server.Port()) + "/exec";
  req.Protocols = {"v5.channel.k8s.io"};
  auto ws = DialWebSocket(opts, req);
  ASSERT_FALSE(ws.ok());
  const auto* refused = ws.error().As<UpgradeFailure>();
  ASSERT_NE(refused, nullptr) << ws.error().Message();
  EXPECT_EQ(refused->HTTPResponse().StatusCode, 403);
  EXPECT_EQ(refused->HTTPResponse().Body, "{\"upgrade\":\"websocket\"}");
  EXPECT_EQ(proxy.Targets(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(server.Port())}));
}

TEST(HTTPSProxy, AProxyWithAnUntrustedCertificateIsRefusedUnlessInsecure) {
  auto server = StartServer();
  testing::TLSProxy proxy(TestCerts().stranger_proxy.cert_pem, TestCerts().stranger_proxy.key_pem);
  ASSERT_TRUE(proxy.Start().ok());
  ClientOptions o = Trusting();
  o.ProxyURL = proxy.Url();
  HttpClient client(o);
  auto res = client.Do({"GET", server->Url() + "/x", {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(), "Get \"" + server->Url() +
                                       "/x\": proxyconnect tcp: tls: failed to verify certificate: x509: "
                                       "certificate signed by unknown authority");
  EXPECT_TRUE(proxy.Targets().empty());

  ClientOptions insecure;
  insecure.TLS.Insecure = true;
  insecure.UseEnvironmentProxy = false;
  insecure.ProxyURL = proxy.Url();
  HttpClient unchecked(insecure);
  auto ok = unchecked.Do({"GET", server->Url() + "/x", {}, ""});
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(proxy.Targets().size(), 1u);
}

TEST(Verification, TrailingDotsOfTheServerNameAreDropped) {
  auto server = StartServer();
  ClientOptions o = Trusting();
  o.TLS.ServerName = "localhost.";
  HttpClient client(o);
  auto res = client.Do({"GET", server->Url() + "/x", {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
}

// As Go's verifier: a certificate of the pool ends the chain, the server's
// own included.
TEST(Verification, TheServersOwnCertificateAsTheAuthorityIsAccepted) {
  auto server = StartServer();
  ClientOptions o = Trusting();
  o.TLS.CAPEM = TestCerts().server.cert_pem;
  HttpClient client(o);
  auto res = client.Do({"GET", server->Url() + "/x", {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  // Still checked: another certificate is no authority for it.
  o.TLS.CAPEM = TestCerts().proxy.cert_pem;
  HttpClient other(o);
  auto refused = other.Do({"GET", server->Url() + "/x", {}, ""});
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error().Message(), HasSubstr("x509: certificate signed by unknown authority"));
}

TEST(Compression, DisabledCompressionAsksForNoEncoding) {
  auto server = StartServer();
  ClientOptions o = Trusting();
  o.DisableCompression = true;
  HttpClient client(o);
  auto res = client.Do({"GET", server->Url() + "/x", {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->Body, "GET /x encoding=none");
}

// A resolver that never answers costs the dial bound, then reads as Go's
// timeout.
TEST(HostLookup, ASilentResolverEndsWithinTheDialBound) {
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  SetHostResolverForTesting([gate](const std::string&) -> util::Result<std::vector<std::string>> {
    std::unique_lock<std::mutex> lock(gate->mu);
    gate->cv.wait(lock, [&] { return gate->open; });
    return util::Error::New("lookup: released");
  });
  ClientOptions o = Trusting();
  o.Limits.Dial = std::chrono::milliseconds(200);
  HttpClient client(o);
  auto start = std::chrono::steady_clock::now();
  auto res = client.Do({"GET", "https://api.silent.example:6443/x", {}, ""});
  auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard<std::mutex> lock(gate->mu);
    gate->open = true;
  }
  gate->cv.notify_all();
  SetHostResolverForTesting(nullptr);
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(),
            "Get \"https://api.silent.example:6443/x\": dial tcp: lookup api.silent.example: i/o timeout");
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tarvex::transport
