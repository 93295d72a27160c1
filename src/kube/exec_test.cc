#include "kube/exec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "kube/test_fixture.h"
#include "support/loopback_server.h"

namespace tarvex::kube {
namespace {

using ::testing::HasSubstr;

class ExecTest : public KubeServerTest {
 protected:
  void SetUp() override {
    KubeServerTest::SetUp();
    ASSERT_TRUE(server_.CreateObject(Pod("kube-system", "etcd-0", "etcd")).ok());
    kubeserver::ExecMatch any;
    any.read_stdin = true;
    server_.AddExecHandler(any, [this](const kubeserver::ExecRequest& r) {
      seen_.push_back(r);
      kubeserver::ExecResult out;
      if (r.command.size() > 1 && r.command[1] == "fail") {
        out.stderr_data = "boom\n";
        out.exit_code = 3;
      } else if (r.command[0] == "flood") {
        out.stdout_data = std::string(3000, 'o');
        out.stderr_data = std::string(3000, 'e');
      } else if (r.has_stdin) {
        out.stdout_data = "got:" + r.stdin_data;
      } else {
        out.stdout_data = "out\n";
        out.stderr_data = "err\n";
      }
      return out;
    });
  }

  ExecRequest Request(std::vector<std::string> command) {
    ExecRequest r;
    r.Namespace = "kube-system";
    r.Pod = "etcd-0";
    r.Command = std::move(command);
    return r;
  }

  std::vector<kubeserver::ExecRequest> seen_;
};

TEST_F(ExecTest, CollectsOutputOfASuccessfulCommand) {
  ExecRequest r = Request({"sh", "-c", "echo out; echo err >&2"});
  r.Container = "c";
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_TRUE(res.Status.ok()) << res.Status.error().Message();
  EXPECT_EQ(res.ExitCode, 0);
  EXPECT_EQ(res.Stdout, "out\n");
  EXPECT_EQ(res.Stderr, "err\n");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].command, (std::vector<std::string>{"sh", "-c", "echo out; echo err >&2"}));
  EXPECT_EQ(seen_[0].container, "c");
  EXPECT_FALSE(seen_[0].has_stdin);
}

TEST_F(ExecTest, OutputPastTheBoundFailsTheCommand) {
  struct Case {
    size_t bound;
    bool ok;
  };
  // 6000 bytes over both channels: the bound counts them together.
  for (const Case& c : {Case{6000, true}, Case{5000, false}, Case{2000, false}}) {
    ExecRequest r = Request({"flood"});
    r.MaxOutputBytes = c.bound;
    ExecResult res = client_->RESTClient().Exec(r);
    EXPECT_EQ(res.Status.ok(), c.ok) << c.bound;
    if (!c.ok && !res.Status.ok()) {
      EXPECT_EQ(res.Status.error().Message(),
                "error executing remote command: output larger than " + std::to_string(c.bound) + " bytes");
      EXPECT_LE(res.Stdout.size() + res.Stderr.size(), c.bound);
    }
  }
}

TEST_F(ExecTest, NonZeroExitReadsAsCommandTerminated) {
  ExecResult res = client_->RESTClient().Exec(Request({"sh", "fail"}));
  ASSERT_FALSE(res.Status.ok());
  EXPECT_EQ(res.Status.error().Message(), "command terminated with exit code 3");
  EXPECT_EQ(res.ExitCode, 3);
  EXPECT_EQ(res.Stderr, "boom\n");
}

TEST_F(ExecTest, SendsStandardInputAndClosesIt) {
  ExecRequest r = Request({"cat"});
  r.Stdin = "hello";
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_TRUE(res.Status.ok()) << res.Status.error().Message();
  EXPECT_EQ(res.Stdout, "got:hello");
}

TEST_F(ExecTest, TTYRequestIsPassedOn) {
  ExecRequest r = Request({"sh", "-c", "true"});
  r.TTY = true;
  EXPECT_THAT(client_->RESTClient().ExecURL(r),
              HasSubstr("/api/v1/namespaces/kube-system/pods/etcd-0/exec?command=sh&command=-c&command=true&"
                        "stdout=true&stderr=true&tty=true"));
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_TRUE(res.Status.ok()) << res.Status.error().Message();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_TRUE(seen_[0].tty);
}

TEST_F(ExecTest, MissingPodIsTheServersNotFound) {
  ExecRequest r = Request({"true"});
  r.Pod = "ghost";
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_FALSE(res.Status.ok());
  EXPECT_TRUE(IsNotFound(res.Status.error()));
  EXPECT_EQ(res.Status.error().Message(), "pods \"ghost\" not found");
  EXPECT_EQ(res.ExitCode, -1);
}

// A server that only speaks v4.channel.k8s.io: it answers the upgrade, sends
// one stdout message and the status, and closes.
tarvex::testing::RawResponse V4Exec(const tarvex::testing::RawRequest& req, std::string* offered) {
  *offered = req.headers.count("sec-websocket-protocol") ? req.headers.at("sec-websocket-protocol") : "";
  std::string key = req.headers.at("sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  std::string accept = Base64Encode(std::string(reinterpret_cast<char*>(digest), sizeof(digest)));
  auto frame = [](char channel, const std::string& data) {
    std::string payload = std::string(1, channel) + data;
    return std::string{'\x82', static_cast<char>(payload.size())} + payload;
  };
  std::string out =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      accept + "\r\nSec-WebSocket-Protocol: v4.channel.k8s.io\r\n\r\n";
  out += frame(1, "from v4\n");
  out += frame(3, R"({"metadata":{},"status":"Failure","reason":"NonZeroExitCode",)"
                  R"("details":{"causes":[{"reason":"ExitCode","message":"2"}]}})");
  out += std::string{'\x88', '\x02', '\x03', '\xe8'};
  return {out, true};
}

TEST(ExecProtocol, FallsBackToV4WhenTheServerHasNoV5) {
  tarvex::testing::CertKeyPair ca = *tarvex::testing::GenerateCA("exec-ca");
  tarvex::testing::CertRequest req;
  req.common_name = "api";
  req.ip_addresses = {"127.0.0.1"};
  req.server_auth = true;
  tarvex::testing::CertKeyPair cert = *tarvex::testing::IssueCert(ca, req);
  std::string offered;
  tarvex::testing::ServerOptions opts;
  opts.cert_pem = cert.cert_pem;
  opts.key_pem = cert.key_pem;
  tarvex::testing::LoopbackServer server(
      opts, [&](const tarvex::testing::RawRequest& r) { return V4Exec(r, &offered); });
  ASSERT_TRUE(server.Start().ok());
  RestConfig config;
  config.Host = server.Url();
  config.TLS.CAData = ca.cert_pem;
  auto client = Client::NewForConfig(config);
  ASSERT_TRUE(client.ok()) << client.error().Message();
  ExecRequest r;
  r.Namespace = "ns";
  r.Pod = "p";
  r.Command = {"ls"};
  ExecResult res = (*client)->RESTClient().Exec(r);
  EXPECT_EQ(offered, "v5.channel.k8s.io, v4.channel.k8s.io");
  EXPECT_EQ(res.Stdout, "from v4\n");
  EXPECT_EQ(res.ExitCode, 2);
  ASSERT_FALSE(res.Status.ok());
  EXPECT_EQ(res.Status.error().Message(), "command terminated with exit code 2");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/v1/namespaces/ns/pods/p/exec?command=ls&stdout=true&stderr=true");
}

}  // namespace
}  // namespace tarvex::kube
