#include "transport/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "support/cert_gen.h"
#include "support/loopback_server.h"

namespace tarvex::transport {
namespace {

using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using ::testing::HasSubstr;

struct Certs {
  tarvex::testing::CertKeyPair ca;
  tarvex::testing::CertKeyPair server;
  tarvex::testing::CertKeyPair other_ca;
  tarvex::testing::CertKeyPair client;
};

const Certs& TestCerts() {
  static const Certs certs = [] {
    Certs c;
    c.ca = *tarvex::testing::GenerateCA("test-ca");
    tarvex::testing::CertRequest req;
    req.common_name = "api";
    req.dns_names = {"api.example", "kubernetes"};
    req.ip_addresses = {"10.0.0.1"};
    req.server_auth = true;
    c.server = *tarvex::testing::IssueCert(c.ca, req);
    c.other_ca = *tarvex::testing::GenerateCA("other-ca");
    tarvex::testing::CertRequest creq;
    creq.common_name = "alice";
    creq.client_auth = true;
    c.client = *tarvex::testing::IssueCert(c.ca, creq);
    return c;
  }();
  return certs;
}

RawResponse Echo(const RawRequest& req) {
  return MakeResponse(200, req.method + " " + req.target, "text/plain");
}

class HttpClientTest : public ::testing::Test {
 protected:
  void StartServer(tarvex::testing::Handler handler = Echo, bool want_client_certs = false) {
    tarvex::testing::ServerOptions opts;
    opts.cert_pem = TestCerts().server.cert_pem;
    opts.key_pem = TestCerts().server.key_pem;
    if (want_client_certs) opts.client_ca_pem = TestCerts().ca.cert_pem;
    server_ = std::make_unique<LoopbackServer>(opts, std::move(handler));
    ASSERT_TRUE(server_->Start().ok());
  }
  ClientOptions Trusting() {
    ClientOptions o;
    o.TLS.CAPEM = TestCerts().ca.cert_pem;
    o.TLS.ServerName = "api.example";
    o.UseEnvironmentProxy = false;
    return o;
  }
  std::string URL(const std::string& path) { return server_->Url() + path; }

  std::unique_ptr<LoopbackServer> server_;
};

TEST_F(HttpClientTest, RefusedConnectionReadsAsGoClientError) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);  // nobody listens there now

  HttpClient client(Trusting());
  std::string url = "https://127.0.0.1:" + std::to_string(port) + "/api/v1/nodes";
  auto res = client.Do({"GET", url, {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(), "Get \"" + url + "\": dial tcp 127.0.0.1:" + std::to_string(port) +
                                       ": connect: connection refused");
}

TEST_F(HttpClientTest, CertificateFailuresReadAsGoClientErrors) {
  StartServer();
  struct Case {
    std::string name;
    std::string ca;
    std::string server_name;
    std::string want;
  };
  std::vector<Case> cases = {
      {"untrusted", TestCerts().other_ca.cert_pem, "api.example",
       "tls: failed to verify certificate: x509: certificate signed by unknown authority"},
      {"wrong ip", TestCerts().ca.cert_pem, "",
       "tls: failed to verify certificate: x509: certificate is valid for 10.0.0.1, not 127.0.0.1"},
      {"wrong name", TestCerts().ca.cert_pem, "other.example",
       "tls: failed to verify certificate: x509: certificate is valid for api.example, kubernetes, not "
       "other.example"},
  };
  for (const auto& c : cases) {
    ClientOptions o;
    o.TLS.CAPEM = c.ca;
    o.TLS.ServerName = c.server_name;
    o.UseEnvironmentProxy = false;
    HttpClient client(o);
    auto res = client.Do({"GET", URL("/version"), {}, ""});
    ASSERT_FALSE(res.ok()) << c.name;
    EXPECT_EQ(res.error().Message(), "Get \"" + URL("/version") + "\": " + c.want) << c.name;
  }
}

TEST_F(HttpClientTest, SystemRootsAreFoundWhenACertificateFirstNeedsThem) {
  StartServer();
  char dir[] = "/tmp/system_roots_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string trusted = std::string(dir) + "/trusted.pem", empty = std::string(dir) + "/empty.pem";
  { std::ofstream(trusted) << TestCerts().ca.cert_pem; }
  { std::ofstream(empty) << ""; }
  struct Case {
    std::string file;
    std::string want;  // "" for success
  } cases[] = {
      {trusted, ""},
      {empty, "tls: failed to verify certificate: x509: certificate signed by unknown authority"},
  };
  for (const auto& c : cases) {
    // Read by OpenSSL when the roots are first needed, after the client was made.
    ClientOptions o;
    o.TLS.ServerName = "api.example";
    o.UseEnvironmentProxy = false;
    HttpClient client(o);
    setenv("SSL_CERT_FILE", c.file.c_str(), 1);
    setenv("SSL_CERT_DIR", dir, 1);
    auto res = client.Do({"GET", URL("/version"), {}, ""});
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    if (c.want.empty()) {
      ASSERT_TRUE(res.ok()) << res.error().Message();
      EXPECT_EQ(res->StatusCode, 200);
    } else {
      ASSERT_FALSE(res.ok()) << c.file;
      EXPECT_EQ(res.error().Message(), "Get \"" + URL("/version") + "\": " + c.want);
    }
  }
  std::remove(trusted.c_str());
  std::remove(empty.c_str());
  rmdir(dir);
}

TEST_F(HttpClientTest, PlainHTTPServerBehindAnHTTPSURL) {
  tarvex::testing::ServerOptions opts;
  opts.tls = false;
  opts.greeting = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
  LoopbackServer plain(opts, Echo);
  ASSERT_TRUE(plain.Start().ok());
  HttpClient client(Trusting());
  std::string url = "https://127.0.0.1:" + std::to_string(plain.Port()) + "/api";
  auto res = client.Do({"GET", url, {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(), "Get \"" + url + "\": http: server gave HTTP response to HTTPS client");
}

TEST_F(HttpClientTest, ServerNameIsUsedForVerificationAndInsecureSkipsIt) {
  StartServer();
  HttpClient named(Trusting());
  auto res = named.Do({"GET", URL("/version"), {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->StatusCode, 200);
  EXPECT_EQ(res->Body, "GET /version");

  ClientOptions insecure;
  insecure.TLS.Insecure = true;
  insecure.UseEnvironmentProxy = false;
  HttpClient unchecked(insecure);
  auto res2 = unchecked.Do({"GET", URL("/version"), {}, ""});
  ASSERT_TRUE(res2.ok()) << res2.error().Message();
}

TEST_F(HttpClientTest, ReusesKeptAliveConnections) {
  StartServer();
  HttpClient client(Trusting());
  for (int i = 0; i < 3; ++i) {
    auto res = client.Do({"GET", URL("/api/" + std::to_string(i)), {}, ""});
    ASSERT_TRUE(res.ok()) << res.error().Message();
  }
  EXPECT_EQ(server_->Connections(), 1);
}

TEST_F(HttpClientTest, PreconnectedConnectionsCarryTheRequestsSentTogether) {
  StartServer();
  HttpClient client(Trusting());
  client.Preconnect(URL("/"), 4);
  EXPECT_EQ(server_->Connections(), 4);
  // Four requests at once find a connection each; none is opened.
  std::vector<std::thread> together;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i) {
    together.emplace_back([&, i] {
      if (client.Do({"GET", URL("/api/" + std::to_string(i)), {}, ""}).ok()) ++ok;
    });
  }
  for (auto& t : together) t.join();
  EXPECT_EQ(ok.load(), 4);
  EXPECT_EQ(server_->Connections(), 4);
  // A server that cannot be reached is no error here: the request says so.
  HttpClient nowhere(Trusting());
  nowhere.Preconnect("https://127.0.0.1:1/", 3);
  EXPECT_FALSE(nowhere.Do({"GET", "https://127.0.0.1:1/", {}, ""}).ok());
}

TEST_F(HttpClientTest, RetriesOnceWhenTheServerClosedTheIdleConnection) {
  StartServer([](const RawRequest& req) {
    RawResponse r = MakeResponse(200, "ok", "text/plain");
    r.close = true;  // closes without saying so
    return r;
  });
  HttpClient client(Trusting());
  ASSERT_TRUE(client.Do({"GET", URL("/a"), {}, ""}).ok());
  auto second = client.Do({"GET", URL("/b"), {}, ""});
  ASSERT_TRUE(second.ok()) << second.error().Message();
  EXPECT_EQ(second->Body, "ok");
}

TEST_F(HttpClientTest, OnlyReplayableRequestsAreSentAgainAfterADroppedConnection) {
  // The second request of each connection is read and left unanswered: the
  // server may have acted on it.
  struct Seen {
    std::mutex mu;
    std::map<int, int> per_connection;
  };
  auto seen = std::make_shared<Seen>();
  StartServer([seen](const RawRequest& req) {
    std::lock_guard<std::mutex> lock(seen->mu);
    if (++seen->per_connection[req.connection] == 2) return RawResponse{"", true};
    return MakeResponse(200, req.method + " " + req.target, "text/plain");
  });
  HttpClient client(Trusting());
  ASSERT_TRUE(client.Do({"GET", URL("/a"), {}, ""}).ok());
  auto get = client.Do({"GET", URL("/b"), {}, ""});
  ASSERT_TRUE(get.ok()) << get.error().Message();
  EXPECT_EQ(get->Body, "GET /b");
  EXPECT_EQ(server_->Connections(), 2);

  auto post = client.Do({"POST", URL("/c"), {}, "{}"});
  ASSERT_FALSE(post.ok());
  EXPECT_EQ(post.error().Message(), "Post \"" + URL("/c") + "\": EOF");
  EXPECT_EQ(server_->Requests().size(), 4u);  // /a, /b twice, /c once
  EXPECT_EQ(server_->Connections(), 2);
}

TEST_F(HttpClientTest, SkipsInformationalAnswersBeforeTheResponse) {
  StartServer([](const RawRequest&) {
    RawResponse r = MakeResponse(200, "done", "text/plain");
    r.bytes = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n" + r.bytes;
    return r;
  });
  HttpClient client(Trusting());
  for (int i = 0; i < 2; ++i) {  // and the connection stays usable
    auto res = client.Do({"PUT", URL("/x"), {}, "{}"});
    ASSERT_TRUE(res.ok()) << res.error().Message();
    EXPECT_EQ(res->StatusCode, 200);
    EXPECT_EQ(res->Body, "done");
  }
  EXPECT_EQ(server_->Connections(), 1);
}

TEST_F(HttpClientTest, PlainRequestsThroughAProxyCarryItsCredentials) {
  tarvex::testing::ServerOptions opts;
  opts.tls = false;
  LoopbackServer forward_proxy(opts, Echo);
  ASSERT_TRUE(forward_proxy.Start().ok());
  ClientOptions o;
  o.UseEnvironmentProxy = false;
  o.ProxyURL = "http://bob:pa%3Ass@127.0.0.1:" + std::to_string(forward_proxy.Port());
  HttpClient client(o);
  auto res = client.Do({"GET", "http://api.internal:8080/version?x=1", {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  // The proxy is asked for the absolute URL.
  EXPECT_EQ(res->Body, "GET http://api.internal:8080/version?x=1");
  ASSERT_EQ(forward_proxy.Requests().size(), 1u);
  const auto headers = forward_proxy.Requests()[0].headers;
  ASSERT_EQ(headers.count("proxy-authorization"), 1u);
  EXPECT_EQ(headers.at("proxy-authorization"), "Basic Ym9iOnBhOnNz");  // bob:pa:ss
  EXPECT_EQ(headers.at("host"), "api.internal:8080");
}

TEST_F(HttpClientTest, ProxyPasswordsStayOutOfErrors) {
  ClientOptions o = Trusting();
  o.ProxyURL = "http://bob:hunter2@[bad";
  HttpClient client(o);
  auto res = client.Do({"GET", "https://127.0.0.1:1/x", {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_THAT(res.error().Message(), HasSubstr("bob:xxxxx@"));
  EXPECT_THAT(res.error().Message(), ::testing::Not(HasSubstr("hunter2")));
}

TEST_F(HttpClientTest, AServerWantingAClientCertificateReadsAsGoError) {
  // A TLS 1.3 server refuses the missing certificate after the handshake.
  tarvex::testing::ServerOptions opts;
  opts.cert_pem = TestCerts().server.cert_pem;
  opts.key_pem = TestCerts().server.key_pem;
  opts.client_ca_pem = TestCerts().ca.cert_pem;
  opts.require_client_cert = true;
  server_ = std::make_unique<LoopbackServer>(opts, Echo);
  ASSERT_TRUE(server_->Start().ok());
  HttpClient client(Trusting());
  auto res = client.Do({"GET", URL("/version"), {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(),
            "Get \"" + URL("/version") + "\": remote error: tls: certificate required");
}

TEST_F(HttpClientTest, ReachesAnIPv6LiteralAndChecksItsAddress) {
  tarvex::testing::CertRequest req;
  req.common_name = "v6";
  req.ip_addresses = {"::1"};
  req.server_auth = true;
  auto cert = tarvex::testing::IssueCert(TestCerts().ca, req);
  ASSERT_TRUE(cert.ok());
  tarvex::testing::ServerOptions opts;
  opts.cert_pem = cert->cert_pem;
  opts.key_pem = cert->key_pem;
  opts.ipv6 = true;
  server_ = std::make_unique<LoopbackServer>(opts, [](const RawRequest& r) {
    return MakeResponse(200, r.headers.count("host") ? r.headers.at("host") : "", "text/plain");
  });
  ASSERT_TRUE(server_->Start().ok());
  ClientOptions o;
  o.TLS.CAPEM = TestCerts().ca.cert_pem;
  o.UseEnvironmentProxy = false;
  HttpClient client(o);
  auto res = client.Do({"GET", URL("/version"), {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->Body, "[::1]:" + std::to_string(server_->Port()));

  // The address is what the certificate must name.
  opts.cert_pem = TestCerts().server.cert_pem;
  opts.key_pem = TestCerts().server.key_pem;
  LoopbackServer wrong(opts, Echo);
  ASSERT_TRUE(wrong.Start().ok());
  std::string url = wrong.Url() + "/version";
  auto refused = client.Do({"GET", url, {}, ""});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Message(),
            "Get \"" + url +
                "\": tls: failed to verify certificate: x509: certificate is valid "
                "for 10.0.0.1, not ::1");
}

TEST_F(HttpClientTest, AsksForGzipAndInflatesTheBody) {
  std::string big(200000, 'x');
  StartServer([&](const RawRequest& req) {
    if (req.headers.count("accept-encoding") == 0 || req.headers.at("accept-encoding") != "gzip") {
      return MakeResponse(400, "no gzip");
    }
    return MakeResponse(200, tarvex::testing::Gzip(big), "application/json", {{"Content-Encoding", "gzip"}});
  });
  HttpClient client(Trusting());
  auto res = client.Do({"GET", URL("/big"), {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->StatusCode, 200);
  EXPECT_EQ(res->Body, big);
  EXPECT_EQ(res->HeaderValue("content-encoding"), "");
}

TEST_F(HttpClientTest, PresentsTheClientCertificate) {
  StartServer([](const RawRequest& req) { return MakeResponse(200, req.client_cert_cn, "text/plain"); },
              true);
  ClientOptions o = Trusting();
  o.TLS.CertPEM = TestCerts().client.cert_pem;
  o.TLS.KeyPEM = TestCerts().client.key_pem;
  HttpClient client(o);
  auto res = client.Do({"GET", URL("/whoami"), {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->Body, "alice");
}

TEST_F(HttpClientTest, MismatchedClientKeyIsRejectedBeforeConnecting) {
  ClientOptions o = Trusting();
  o.TLS.CertPEM = TestCerts().client.cert_pem;
  o.TLS.KeyPEM = TestCerts().server.key_pem;
  HttpClient client(o);
  auto res = client.Do({"GET", "https://127.0.0.1:1/x", {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_THAT(res.error().Message(), HasSubstr("tls: private key does not match public key"));
}

TEST_F(HttpClientTest, TunnelsThroughTheProxyURL) {
  StartServer();
  tarvex::testing::ConnectProxy proxy;
  ASSERT_TRUE(proxy.Start().ok());
  ClientOptions o = Trusting();
  o.ProxyURL = proxy.Url();
  HttpClient client(o);
  auto res = client.Do({"GET", URL("/via-proxy"), {}, ""});
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(res->Body, "GET /via-proxy");
  ASSERT_EQ(proxy.Targets().size(), 1u);
  EXPECT_EQ(proxy.Targets()[0], "127.0.0.1:" + std::to_string(server_->Port()));
}

TEST_F(HttpClientTest, SpeaksSOCKS5ToASocksProxyURL) {
  StartServer();
  tarvex::testing::Socks5Proxy open_proxy;
  tarvex::testing::Socks5Proxy guarded("bob", "s3cret");
  ASSERT_TRUE(open_proxy.Start().ok());
  ASSERT_TRUE(guarded.Start().ok());
  std::string port = std::to_string(server_->Port());
  std::string guarded_host = guarded.Url().substr(std::string("socks5://").size());
  struct Case {
    std::string name;
    std::string proxy;
    std::string url;
    std::string want;  // the body, or a part of the error
  };
  std::vector<Case> cases = {
      {"tls through the tunnel", open_proxy.Url(), URL("/tls"), "GET /tls"},
      // A name is passed to the proxy to resolve, not resolved here.
      {"by name", open_proxy.Url(), "https://localhost:" + port + "/named", "GET /named"},
      {"with credentials", "socks5://bob:s3cret@" + guarded_host, URL("/auth"), "GET /auth"},
      {"wrong password", "socks5://bob:nope@" + guarded_host, URL("/x"),
       "socks connect tcp " + guarded_host + "->127.0.0.1:" + port +
           ": username/password authentication failed"},
      {"credentials missing", guarded.Url(), URL("/x"), "no acceptable authentication methods"},
      {"target refused", open_proxy.Url(), "https://10.0.0.1:443/x",
       "socks connect tcp " + open_proxy.Url().substr(9) +
           "->10.0.0.1:443: unknown error connection refused"},
  };
  for (const auto& c : cases) {
    ClientOptions o = Trusting();
    o.ProxyURL = c.proxy;
    HttpClient client(o);
    auto res = client.Do({"GET", c.url, {}, ""});
    if (c.want.rfind("GET ", 0) == 0) {
      ASSERT_TRUE(res.ok()) << c.name << ": " << res.error().Message();
      EXPECT_EQ(res->Body, c.want) << c.name;
    } else {
      ASSERT_FALSE(res.ok()) << c.name;
      EXPECT_THAT(res.error().Message(), HasSubstr(c.want)) << c.name;
    }
  }
  EXPECT_EQ(open_proxy.Targets(),
            (std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + port, "10.0.0.1:443"}));
}

TEST_F(HttpClientTest, StreamsTheBodyAndReturnsErrorResponsesWhole) {
  StartServer([](const RawRequest& req) {
    if (req.target == "/missing") return MakeResponse(404, R"({"kind":"Status","reason":"NotFound"})");
    return tarvex::testing::MakeChunkedResponse(200, {"{\"a\":1}\n", "{\"b\"", ":2}\n"});
  });
  HttpClient client(Trusting());
  std::string got;
  int heads = 0;
  auto res = client.Stream(
      {"GET", URL("/watch"), {}, ""}, [&](const Response&) { return ++heads, true; },
      [&](std::string_view d) { return got.append(d), true; }, CancelToken());
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(got, "{\"a\":1}\n{\"b\":2}\n");

  got.clear();
  auto missing = client.Stream(
      {"GET", URL("/missing"), {}, ""}, nullptr, [&](std::string_view d) { return got.append(d), true; },
      CancelToken());
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->StatusCode, 404);
  EXPECT_THAT(missing->Body, HasSubstr("NotFound"));
  EXPECT_EQ(got, "");
}

TEST_F(HttpClientTest, CancelEndsABlockedStreamFromAnotherThread) {
  std::atomic<bool> release{false};
  StartServer([&](const RawRequest&) {
    // Sends the head and then nothing until the test ends.
    RawResponse r{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false};
    return r;
  });
  HttpClient client(Trusting());
  CancelToken cancel;
  std::atomic<bool> got_data{false};
  std::thread canceller([&] {
    while (!got_data) std::this_thread::yield();
    cancel.Cancel();
  });
  auto res = client.Stream(
      {"GET", URL("/watch"), {}, ""}, nullptr, [&](std::string_view) { return got_data = true, true; },
      cancel);
  canceller.join();
  ASSERT_FALSE(res.ok());
  EXPECT_TRUE(res.error().Is(ErrCancelled()));
  release = true;
}

}  // namespace
}  // namespace tarvex::transport
