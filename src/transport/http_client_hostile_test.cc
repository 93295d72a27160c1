// The client against servers that misbehave: silent, slow, endless, reset,
// or not speaking TLS, and against header values that would smuggle text
// into the request. Every bound is set in milliseconds here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/cert_gen.h"
#include "support/loopback_server.h"
#include "transport/error_body.h"
#include "transport/http_client.h"
#include "transport/websocket.h"

namespace tarvex::transport {
namespace {

using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using tarvex::testing::RawResponse;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 that hands each connection it accepts to
// `serve` on its own thread; `serve` must return within a couple of seconds.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<void(int fd)> serve, bool accept = true) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, accept ? 8 : 0);
    // Not accepting: the kernel still completes connections into the
    // backlog, and nobody ever reads or answers them.
    if (accept) thread_ = std::thread([this] { Loop(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  std::string URL(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void Loop() {
    // Bounded: a test that forgets its server does not keep it for ever.
    for (int round = 0; round < 100 && !stop_; ++round) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      serve_(conn);
      ::close(conn);
    }
  }

  std::function<void(int)> serve_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Reads the request head (up to a bound) so the client is waiting for us.
void ReadHead(int fd) {
  std::string got;
  char buf[4096];
  while (got.find("\r\n\r\n") == std::string::npos && got.size() < 1 << 20) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return;
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n <= 0) return;
    got.append(buf, static_cast<size_t>(n));
  }
}

bool WriteText(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

ClientOptions Quick() {
  ClientOptions o;
  o.UseEnvironmentProxy = false;
  o.TLS.Insecure = true;
  o.Limits.Dial = 200ms;
  o.Limits.TLSHandshake = 200ms;
  o.Limits.ResponseHeader = 150ms;
  o.Limits.ReadIdle = 100ms;
  return o;
}

const tarvex::testing::CertKeyPair& ServerCert() {
  static const tarvex::testing::CertKeyPair cert = [] {
    auto ca = *tarvex::testing::GenerateCA("hostile-ca");
    tarvex::testing::CertRequest req;
    req.common_name = "api";
    req.ip_addresses = {"127.0.0.1"};
    req.server_auth = true;
    return *tarvex::testing::IssueCert(ca, req);
  }();
  return cert;
}

std::unique_ptr<LoopbackServer> TLSServer(tarvex::testing::Handler handler) {
  tarvex::testing::ServerOptions opts;
  opts.cert_pem = ServerCert().cert_pem;
  opts.key_pem = ServerCert().key_pem;
  auto server = std::make_unique<LoopbackServer>(opts, std::move(handler));
  EXPECT_TRUE(server->Start().ok());
  return server;
}

TEST(HostileServerTest, ASilentServerFailsTheRequestOnceItsHeadIsOverdue) {
  // Over http: connected, never answered.
  ScriptedServer mute([](int) {}, /*accept=*/false);
  HttpClient plain(Quick());
  std::string url = mute.URL("http", "/api");
  auto res = plain.Do({"GET", url, {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(), "Get \"" + url + "\": net/http: timeout awaiting response headers");

  // Over https: silent after the handshake. The handler waits, bounded,
  // until the client has given up.
  std::atomic<bool> done{false};
  auto server = TLSServer([&done](const RawRequest&) {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(10ms);
    return MakeResponse(200, "late");
  });
  HttpClient tls(Quick());
  std::string tls_url = server->Url() + "/api";
  auto silent = tls.Do({"GET", tls_url, {}, ""});
  done = true;
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error().Message(), "Get \"" + tls_url + "\": net/http: timeout awaiting response headers");
}

TEST(HostileServerTest, AProxyThatNeverAnswersTheTunnelRequestEndsTheDial) {
  ScriptedServer mute([](int) {}, /*accept=*/false);
  ClientOptions o = Quick();
  o.ProxyURL = mute.URL("http", "");
  HttpClient client(o);
  auto res = client.Do({"GET", "https://api.example:6443/version", {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(),
            "Get \"https://api.example:6443/version\": proxyconnect tcp: net/http: timeout awaiting response "
            "headers");
}

TEST(HostileServerTest, ASilentSOCKSProxyEndsTheDial) {
  ScriptedServer mute([](int) {}, /*accept=*/false);
  ClientOptions o = Quick();
  o.ProxyURL = "socks5://127.0.0.1:" + std::to_string(mute.Port());
  HttpClient client(o);
  auto res = client.Do({"GET", "https://api.example:6443/version", {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_THAT(
      res.error().Message(),
      ::testing::MatchesRegex("Get \"https://api.example:6443/version\": socks connect tcp 127\\.0\\.0\\.1:" +
                              std::to_string(mute.Port()) + "->api\\.example:6443: .*i/o timeout"));
}

TEST(HostileServerTest, AnUpgradeThatIsNeverAnsweredEndsLikeARequest) {
  ScriptedServer mute([](int) {}, /*accept=*/false);
  std::string url = mute.URL("http", "/api/v1/namespaces/ns/pods/p/exec?command=sh");
  auto ws = DialWebSocket(Quick(), {url, {}, {"v4.channel.k8s.io"}});
  ASSERT_FALSE(ws.ok());
  EXPECT_EQ(ws.error().Message(), "Get \"" + url + "\": net/http: timeout awaiting response headers");
}

TEST(HostileServerTest, AHeadSentAByteAtATimeIsStillBoundedAsAWhole) {
  // Never silent for as long as the idle bound, never done either.
  ScriptedServer dribble([](int fd) {
    ReadHead(fd);
    if (!WriteText(fd, "HTTP/1.1 200 OK\r\n")) return;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(20ms);
      if (!WriteText(fd, "X")) return;
    }
  });
  HttpClient client(Quick());
  std::string url = dribble.URL("http", "/healthz");
  auto res = client.Do({"GET", url, {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(), "Get \"" + url + "\": net/http: timeout awaiting response headers");
}

TEST(HostileServerTest, AStalledBodyFailsWithAReadTimeoutNamingTheServer) {
  auto server = TLSServer([](const RawRequest&) {
    // Promises 100 bytes, sends 3 and keeps the connection open.
    return RawResponse{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", false};
  });
  HttpClient client(Quick());
  std::string url = server->Url() + "/api/v1/pods";
  auto res = client.Do({"GET", url, {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_THAT(
      res.error().Message(),
      ::testing::MatchesRegex("Get \"" + url + "\": read tcp 127\\.0\\.0\\.1:[0-9]+->127\\.0\\.0\\.1:" +
                              std::to_string(server->Port()) + ": i/o timeout"));
}

TEST(HostileServerTest, AWatchMayStayQuietLongerThanTheIdleBound) {
  ScriptedServer watch([](int fd) {
    ReadHead(fd);
    if (!WriteText(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\none\n\r\n")) return;
    std::this_thread::sleep_for(300ms);  // three idle bounds without a byte
    WriteText(fd, "4\r\ntwo\n\r\n0\r\n\r\n");
  });
  HttpClient client(Quick());
  std::string got;
  auto res = client.Stream(
      {"GET", watch.URL("http", "/api/v1/pods?watch=true"), {}, "", /*MayStayQuiet=*/true}, nullptr,
      [&](std::string_view d) { return got.append(d), true; }, CancelToken());
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(got, "one\ntwo\n");
}

// A list read as it arrives is no watch: a server that stops in the middle
// of it fails the request as a stalled body read whole does.
TEST(HostileServerTest, AStreamedListThatStallsFailsAfterTheIdleBound) {
  ScriptedServer list([](int fd) {
    ReadHead(fd);
    if (!WriteText(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n{\"items\":\r\n")) return;
    std::this_thread::sleep_for(500ms);  // five idle bounds without a byte
  });
  HttpClient client(Quick());
  std::string url = list.URL("http", "/api/v1/pods");
  std::string got;
  auto res = client.Stream(
      {"GET", url, {}, ""}, nullptr, [&](std::string_view d) { return got.append(d), true; }, CancelToken());
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(got, "{\"items\":");
  EXPECT_THAT(res.error().Message(), ::testing::HasSubstr("i/o timeout"));
}

TEST(HostileServerTest, APlainConnectThatNeverCompletesIsBoundedLikeATLSOne) {
  // A listener that never accepts, its backlog filled: further handshakes
  // are dropped and the connect hangs until the dial bound.
  ScriptedServer full([](int) {}, /*accept=*/false);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(full.Port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    fillers.push_back(fd);
  }
  std::this_thread::sleep_for(20ms);
  HttpClient client(Quick());
  std::string url = full.URL("http", "/api");
  auto res = client.Do({"GET", url, {}, ""});
  for (int fd : fillers) ::close(fd);
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(),
            "Get \"" + url + "\": dial tcp 127.0.0.1:" + std::to_string(full.Port()) + ": i/o timeout");
}

TEST(HostileServerTest, ABodyPastTheLimitIsRefusedHoweverItComes) {
  const std::string chunk = std::string(512, 'x');
  std::string endless = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 8; ++i) endless += "200\r\n" + chunk + "\r\n";
  struct Case {
    std::string name;
    RawResponse response;
  } cases[] = {
      {"announced", {"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nabc", true}},
      {"chunked", {endless, true}},
      {"inflated", MakeResponse(200, tarvex::testing::Gzip(std::string(1 << 20, 'z')), "application/json",
                                {{"Content-Encoding", "gzip"}})},
  };
  for (const auto& c : cases) {
    auto server = TLSServer([&c](const RawRequest&) { return c.response; });
    ClientOptions o = Quick();
    o.Limits.MaxBodyBytes = 2048;
    HttpClient client(o);
    std::string url = server->Url() + "/apis";
    auto res = client.Do({"GET", url, {}, ""});
    ASSERT_FALSE(res.ok()) << c.name;
    EXPECT_EQ(res.error().Message(),
              "Get \"" + url + "\": net/http: response body too large: more than 2048 bytes")
        << c.name;
  }
}

// An error answer only ever becomes a message: whatever its length, only
// its beginning is read, and the client knows how much it left.
TEST(HostileServerTest, AnErrorAnswerIsReadOnlyAsFarAsAMessageNeeds) {
  const size_t kept = 64 * 1024;
  std::string endless = "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 200; ++i) endless += "400\r\n" + std::string(1024, 'c') + "\r\n";
  struct Case {
    std::string name;
    RawResponse response;
    size_t body;
    int64_t left;
  } cases[] = {
      {"announced, never sent",
       {"HTTP/1.1 500 Oops\r\nContent-Length: 4294967296\r\n\r\n", true},
       0,
       int64_t{4294967296}},
      {"longer than read", MakeResponse(500, std::string(200 * 1024, 'e'), "text/plain"), kept,
       200 * 1024 - int64_t{kept}},
      {"chunked", {endless, true}, kept, -1},
      {"inflated",
       MakeResponse(500, tarvex::testing::Gzip(std::string(4 << 20, 'z')), "text/plain",
                    {{"Content-Encoding", "gzip"}}),
       kept, -1},
      {"short", MakeResponse(503, "busy\n", "text/plain"), 5, 0},
  };
  for (const auto& c : cases) {
    auto server = TLSServer([&c](const RawRequest&) { return c.response; });
    HttpClient client(Quick());
    auto res = client.Do({"GET", server->Url() + "/apis", {}, ""});
    ASSERT_TRUE(res.ok()) << c.name << ": " << res.error().Message();
    EXPECT_GE(res->StatusCode, 500) << c.name;
    EXPECT_EQ(res->Body.size(), c.body) << c.name;
    EXPECT_EQ(res->BodyLeft, c.left) << c.name;
    std::string text = ErrorBodyText(*res);
    EXPECT_LE(text.size(), kErrorTextBytes + 40) << c.name;
    if (c.left == 0) {
      EXPECT_EQ(text, "busy\n");
    } else if (c.left > 0) {
      EXPECT_THAT(text, ::testing::EndsWith(
                            "... (" + std::to_string(c.body - std::min(c.body, kErrorTextBytes) + c.left) +
                            " more bytes)"))
          << c.name;
    } else {
      EXPECT_THAT(text, ::testing::EndsWith("... (at least " + std::to_string(c.body - kErrorTextBytes) +
                                            " more bytes)"))
          << c.name;
    }
  }
}

TEST(HostileServerTest, TheLimitLeavesStreamedBodiesAndSmallerOnesAlone) {
  std::string big(4096, 'y');
  auto server = TLSServer([&big](const RawRequest& req) {
    if (req.target == "/small") return MakeResponse(200, std::string(2048, 's'));
    return tarvex::testing::MakeChunkedResponse(200, {big, big});
  });
  ClientOptions o = Quick();
  o.Limits.MaxBodyBytes = 2048;
  HttpClient client(o);
  auto small = client.Do({"GET", server->Url() + "/small", {}, ""});
  ASSERT_TRUE(small.ok()) << small.error().Message();
  EXPECT_EQ(small->Body.size(), 2048u);
  size_t streamed = 0;
  auto res = client.Stream(
      {"GET", server->Url() + "/watch", {}, ""}, nullptr,
      [&](std::string_view d) { return streamed += d.size(), true; }, CancelToken());
  ASSERT_TRUE(res.ok()) << res.error().Message();
  EXPECT_EQ(streamed, 2 * big.size());
}

TEST(HostileServerTest, NonTLSBytesOnAnHTTPSURLReadAsGoSaysThem) {
  struct Case {
    std::string greeting;
    std::string want;
  } cases[] = {
      {"HTTP/1.0 400 Bad Request\r\n\r\n", "http: server gave HTTP response to HTTPS client"},
      {"SSH-2.0-OpenSSH_9.2p1\r\n", "tls: first record does not look like a TLS handshake"},
      {std::string(64, '\xff'), "tls: first record does not look like a TLS handshake"},
  };
  for (const auto& c : cases) {
    tarvex::testing::ServerOptions opts;
    opts.tls = false;
    opts.greeting = c.greeting;
    LoopbackServer server(opts, [](const RawRequest&) { return MakeResponse(200, ""); });
    ASSERT_TRUE(server.Start().ok());
    HttpClient client(Quick());
    std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/api";
    auto res = client.Do({"GET", url, {}, ""});
    ASSERT_FALSE(res.ok()) << c.want;
    EXPECT_EQ(res.error().Message(), "Get \"" + url + "\": " + c.want);
  }
}

TEST(HostileServerTest, AResetNamesBothEndsOfTheConnection) {
  // Over plain HTTP once the request is in; over TLS in the middle of the
  // handshake, where Go names the connection the same way.
  for (std::string scheme : {"http", "https"}) {
    ScriptedServer reset([scheme](int fd) {
      if (scheme == "http") {
        ReadHead(fd);
      } else {
        char hello[4096];
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) (void)!::read(fd, hello, sizeof(hello));
      }
      linger l{1, 0};  // close with RST
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    });
    HttpClient client(Quick());
    std::string url = reset.URL(scheme, "/api");
    auto res = client.Do({"GET", url, {}, ""});
    ASSERT_FALSE(res.ok()) << scheme;
    EXPECT_THAT(
        res.error().Message(),
        ::testing::MatchesRegex("Get \"" + url + "\": read tcp 127\\.0\\.0\\.1:[0-9]+->127\\.0\\.0\\.1:" +
                                std::to_string(reset.Port()) + ": read: connection reset by peer"))
        << scheme;
  }
}

TEST(HeaderFieldTest, ValuesThatWouldAddHeadersAreRefusedBeforeSending) {
  auto server = TLSServer([](const RawRequest&) { return MakeResponse(200, "{}"); });
  struct Case {
    Header header;
    std::string want;
  } cases[] = {
      {{"Authorization", "Bearer T1\r\nX-Injected: yes"},
       "net/http: invalid header field value for \"Authorization\""},
      {{"Impersonate-User", "alice\nX-Injected: yes"},
       "net/http: invalid header field value for \"Impersonate-User\""},
      {{"Impersonate-Group", std::string("ops\0admin", 9)},
       "net/http: invalid header field value for \"Impersonate-Group\""},
      {{"Impersonate-Extra-scopes", "a\rb"},
       "net/http: invalid header field value for \"Impersonate-Extra-scopes\""},
      {{"Impersonate Extra", "x"}, "net/http: invalid header field name \"Impersonate Extra\""},
      {{"Authorization", "Bearer " + std::string(70000, 't')},
       "net/http: header field value for \"Authorization\" too large (70007 bytes, at most 65533)"},
  };
  HttpClient client(Quick());
  std::string url = server->Url() + "/api";
  for (const auto& c : cases) {
    auto res = client.Do({"GET", url, {c.header}, ""});
    ASSERT_FALSE(res.ok()) << c.want;
    EXPECT_EQ(res.error().Message(), "Get \"" + url + "\": " + c.want);
    // The value may be a credential: it is never repeated.
    EXPECT_THAT(res.error().Message(), Not(HasSubstr("T1"))) << c.want;
  }
  // The exec and attach streams send the same credentials.
  auto ws = DialWebSocket(Quick(), {url, {{"Authorization", "Bearer T1\r\nX-Injected: yes"}}, {}});
  ASSERT_FALSE(ws.ok());
  EXPECT_EQ(ws.error().Message(),
            "Get \"" + url + "\": net/http: invalid header field value for \"Authorization\"");
  EXPECT_TRUE(server->Requests().empty());
  // A tab is allowed inside a value, as in Go.
  auto tab = client.Do({"GET", url, {{"X-Note", "a\tb"}}, ""});
  EXPECT_TRUE(tab.ok()) << tab.error().Message();
}

TEST(HeaderFieldTest, AHostNameTooLongForAHeaderIsAnErrorNotACrash) {
  HttpClient client(Quick());
  std::string url = "https://" + std::string(70000, 'h') + ":6443/api";
  auto res = client.Do({"GET", url, {}, ""});
  ASSERT_FALSE(res.ok());
  EXPECT_THAT(res.error().Message(), HasSubstr("net/http: header field value for \"Host\" too large"));
}

}  // namespace
}  // namespace tarvex::transport
