/*
 * Runs connections made by NewKubeClient against a TLS server on the loopback address and checks
 * which credentials arrive, how failures read and how long retries wait. Many tests write a
 * kubeconfig to a temporary directory, build a client from it and get the secret whoami, whose
 * answer echoes the request's credentials. The fixture gives each test its own server and
 * directory. A test that wants other answers calls Serve first, since a kubeconfig holds the URL
 * of the server running when it was written. Retry waits are measured on a fake clock.
 */
#include "kube/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "support/captured_log.h"
#include "support/cert_gen.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/loopback_server.h"

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using tarvex::testing::LoopbackServer;
using tarvex::testing::MakeResponse;
using tarvex::testing::RawRequest;
using ::testing::HasSubstr;

// ca issues both of the others: clients check the server against it through ca.crt, and the server
// checks client certificates against it.
struct Certs {
  tarvex::testing::CertKeyPair ca, server, client;
};

const Certs& TestCerts() {
  // Made on the first call and kept for the whole process, so the tests share one set of keys. The
  // CA comes first because it signs the other two.
  static const Certs certs = [] {
    Certs c;
    c.ca = *tarvex::testing::GenerateCA("client-test-ca");
    tarvex::testing::CertRequest s;
    s.common_name = "apiserver";
    s.ip_addresses = {"127.0.0.1"};
    s.server_auth = true;
    c.server = *tarvex::testing::IssueCert(c.ca, s);
    tarvex::testing::CertRequest u;
    // WhoAmI returns this name as "cn", which is how a test sees that the client certificate was
    // presented.
    u.common_name = "carol";
    u.client_auth = true;
    c.client = *tarvex::testing::IssueCert(c.ca, u);
    return c;
  }();
  return certs;
}

// Answers GET .../secrets/whoami with the credentials it saw, and 404 for
// anything else.
tarvex::testing::RawResponse WhoAmI(const RawRequest& req) {
  auto auth = req.headers.find("authorization");
  // Checked before the target, so that a get of whoami, which otherwise succeeds, is refused for
  // this one token. The plugin test uses it to make the server turn down a credential that has not
  // expired.
  if (auth != req.headers.end() && auth->second == "Bearer revoked") {
    return MakeResponse(401, R"({"kind":"Status","apiVersion":"v1","status":"Failure",)"
                             R"("message":"Unauthorized","reason":"Unauthorized","code":401})");
  }
  if (req.target.find("/secrets/whoami") != std::string::npos) {
    json::object o{{"kind", "Secret"}, {"metadata", {{"name", "whoami"}}}};
    auto it = req.headers.find("authorization");
    o["auth"] = it == req.headers.end() ? "" : it->second;
    o["cn"] = req.client_cert_cn;
    std::string as;
    // Impersonation headers are joined as name=value in the order the headers iterate; the
    // impersonation test compares the whole string and so depends on that order.
    for (const auto& [k, v] : req.headers) {
      if (k.rfind("impersonate-", 0) == 0) as += (as.empty() ? "" : " ") + k + "=" + v;
    }
    o["as"] = as;
    return MakeResponse(200, json::serialize(o));
  }
  return MakeResponse(404, R"({"kind":"Status","apiVersion":"v1","status":"Failure",)"
                           R"("message":"secrets \"x\" not found","reason":"NotFound","code":404})");
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvex::testing::ServerOptions opts;
    opts.cert_pem = TestCerts().server.cert_pem;
    opts.key_pem = TestCerts().server.key_pem;
    // Lets the server check client certificates without demanding one: the token cases connect
    // without a certificate and get an empty "cn".
    opts.client_ca_pem = TestCerts().ca.cert_pem;
    server_ = std::make_unique<LoopbackServer>(opts, WhoAmI);
    ASSERT_TRUE(server_->Start().ok());
    // Kubeconfig() names this file by its bare name, which is resolved against the directory of
    // the kubeconfig, so both must lie in dir_.
    Write("ca.crt", TestCerts().ca.cert_pem);
  }
  void TearDown() override { server_->Stop(); }

  // Creates missing parent directories, replaces an existing file and returns the full path. Tests
  // rely on the replacing to rotate a token or spoil ca.crt halfway through.
  std::string Write(const std::string& rel, const std::string& text, bool executable = false) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before a client reads the file or a plugin is run from it.
    std::ofstream(p) << text;
    if (executable) chmod(p.c_str(), 0700);
    return p.string();
  }

  // Replaces the server by one with this handler (same certificates).
  void Serve(tarvex::testing::Handler handler) {
    // Unlike SetUp this sets no client_ca_pem; the handlers passed in do not look at client
    // certificates. The new server has its own URL, so a kubeconfig written before this call still
    // names the old one.
    server_->Stop();
    tarvex::testing::ServerOptions opts;
    opts.cert_pem = TestCerts().server.cert_pem;
    opts.key_pem = TestCerts().server.key_pem;
    server_ = std::make_unique<LoopbackServer>(opts, std::move(handler));
    ASSERT_TRUE(server_->Start().ok());
  }

  // A kubeconfig whose only user has the given YAML body (indented by 4).
  std::string Kubeconfig(const std::string& user) {
    // The file name is fixed, so a second call in a test replaces the first kubeconfig. The user
    // body is appended last and must bring its own indentation.
    return Write("kubeconfig",
                 "apiVersion: v1\nkind: Config\ncurrent-context: test\n"
                 "clusters:\n- name: test\n  cluster:\n    server: " +
                     server_->Url() +
                     "\n    certificate-authority: ca.crt\n"
                     "contexts:\n- name: test\n  context: {cluster: test, user: u}\n"
                     "users:\n- name: u\n  user:\n" +
                     user);
  }

  util::Result<json::object> WhoAmIWith(const std::string& user_yaml) {
    // A failure to build the client returns here, one of the request on the next line. Callers see
    // the same kind of result for both and tell them apart by the text.
    TARVEX_ASSIGN_OR_RETURN(auto client, NewKubeClient(Kubeconfig(user_yaml), ""));
    return client->RESTClient().Secrets("default").Get("whoami");
  }

  std::unique_ptr<LoopbackServer> server_;
  tarvex::testing::TempDir temp_;
  // Initialised from temp_, so it has to stay declared after it: members are initialised in the
  // order of declaration.
  fs::path dir_ = temp_.path();
};

TEST_F(ClientTest, SendsEachKindOfStaticCredential) {
  // The trailing newline is deliberate: the expected header is "Bearer file-token", so the token
  // must be trimmed after reading.
  Write("token.txt", "file-token\n");
  Write("client.crt", TestCerts().client.cert_pem);
  Write("client.key", TestCerts().client.key_pem);
  struct Case {
    std::string name;
    std::string user;
    std::string auth;
    std::string cn;
  };
  // An empty auth means that no Authorization header was sent. The basic row expects the base64
  // form of admin:s3cret. The plugin named beside the static token does not exist, so that row
  // would fail if the plugin were run at all.
  std::vector<Case> cases = {
      {"token", "    token: static-token\n", "Bearer static-token", ""},
      {"token file", "    tokenFile: token.txt\n", "Bearer file-token", ""},
      {"basic", "    username: admin\n    password: s3cret\n", "Basic YWRtaW46czNjcmV0", ""},
      {"token over plugin",
       "    token: wins\n    exec: {apiVersion: client.authentication.k8s.io/v1, command: no-such-plugin, "
       "interactiveMode: Never}\n",
       "Bearer wins", ""},
      {"cert files", "    client-certificate: client.crt\n    client-key: client.key\n", "", "carol"},
      {"cert data",
       "    client-certificate-data: " + Base64Encode(TestCerts().client.cert_pem) +
           "\n    client-key-data: " + Base64Encode(TestCerts().client.key_pem) + "\n",
       "", "carol"},
  };
  for (const auto& c : cases) {
    auto who = WhoAmIWith(c.user);
    ASSERT_TRUE(who.ok()) << c.name << ": " << who.error().Message();
    EXPECT_EQ(StringField(*who, {"auth"}), c.auth) << c.name;
    EXPECT_EQ(StringField(*who, {"cn"}), c.cn) << c.name;
  }
}

TEST_F(ClientTest, RereadsARotatedTokenFile) {
  Write("token.txt", "first");
  auto client = NewKubeClient(Kubeconfig("    tokenFile: token.txt\n"), "");
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto secrets = (*client)->RESTClient().Secrets("default");
  EXPECT_EQ(StringField(*secrets.Get("whoami"), {"auth"}), "Bearer first");
  // The client and the secrets handle stay the same, so the second token can only reach the server
  // if the file is read again after the client was built.
  Write("token.txt", "second");
  EXPECT_EQ(StringField(*secrets.Get("whoami"), {"auth"}), "Bearer second");
}

TEST_F(ClientTest, ExecPluginTokenIsFetchedOnceWithItsEnvironment) {
  std::string info = (dir_ / "exec-info.json").string();
  std::string calls = (dir_ / "calls").string();
  // The script adds one line to calls for each run and saves KUBERNETES_EXEC_INFO for the checks
  // below. It exits with 9 unless both the argument and the environment variable from the
  // kubeconfig have reached it, so a token in the answer proves both were passed.
  Write("bin/plugin",
        "#!/bin/sh\n"
        "echo called >> " +
            calls +
            "\n"
            "printf '%s' \"$KUBERNETES_EXEC_INFO\" > " +
            info +
            "\n"
            "[ \"$1\" = get-token ] && [ \"$PLUGIN_SETTING\" = on ] || exit 9\n"
            "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\","
            "\"status\":{\"token\":\"plugin-token\",\"expirationTimestamp\":\"2999-01-01T00:00:00Z\"}}'\n",
        true);
  // The command contains a slash and is relative, so it is found from the directory of the
  // kubeconfig. The value "on" is quoted because YAML 1.1 readers take a bare on for a boolean.
  auto client = NewKubeClient(Kubeconfig("    exec:\n"
                                         "      apiVersion: client.authentication.k8s.io/v1\n"
                                         "      command: bin/plugin\n"
                                         "      args: [get-token]\n"
                                         "      env: [{name: PLUGIN_SETTING, value: \"on\"}]\n"
                                         "      interactiveMode: Never\n"
                                         "      provideClusterInfo: true\n"),
                              "");
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto secrets = (*client)->RESTClient().Secrets("default");
  // The token expires in 2999, so the second request has to reuse the first one's credential; the
  // count of lines in calls below must then be 1.
  for (int i = 0; i < 2; ++i) {
    auto who = secrets.Get("whoami");
    ASSERT_TRUE(who.ok()) << who.error().Message();
    EXPECT_EQ(StringField(*who, {"auth"}), "Bearer plugin-token");
  }
  std::ifstream calls_in(calls);
  std::string line;
  int n = 0;
  while (std::getline(calls_in, line)) ++n;
  EXPECT_EQ(n, 1);
  std::ifstream info_in(info);
  // The plugin's input is JSON, which the YAML reader takes as well.
  auto exec_info = ObjectFromYAML(std::string(std::istreambuf_iterator<char>(info_in), {}));
  ASSERT_TRUE(exec_info.ok());
  EXPECT_EQ(StringField(*exec_info, {"kind"}), "ExecCredential");
  EXPECT_EQ(StringField(*exec_info, {"apiVersion"}), "client.authentication.k8s.io/v1");
  EXPECT_EQ(StringField(*exec_info, {"spec", "cluster", "server"}), server_->Url());
  // The roots come from the kubeconfig's certificate-authority file.
  EXPECT_EQ(StringField(*exec_info, {"spec", "cluster", "certificate-authority-data"}),
            Base64Encode(TestCerts().ca.cert_pem));
  // Fetched as a pointer to tell a missing field from a false one: the plugin has to be told
  // explicitly that it is not interactive, which follows from interactiveMode Never.
  const json::value* interactive = Field(*exec_info, {"spec", "interactive"});
  ASSERT_NE(interactive, nullptr);
  EXPECT_EQ(*interactive, json::value(false));
}

TEST_F(ClientTest, ExecPluginRunsAgainAfterExpiryOrRefusal) {
  // The first credential expired already, the second is refused by the
  // server, the third works.
  std::string calls = (dir_ / "calls").string();
  // Each run adds its line before counting, so n is 1 on the first run. Runs 1, 2 and 3 then give
  // old (expired in 2000), revoked and fresh (both good until 2999).
  Write("plugin.sh",
        "#!/bin/sh\n"
        "echo x >> " +
            calls +
            "\n"
            "n=$(wc -l < " +
            calls +
            ")\n"
            "case $n in 1) tok=old; exp=2000-01-01T00:00:00Z;; 2) tok=revoked; exp=2999-01-01T00:00:00Z;;"
            " *) tok=fresh; exp=2999-01-01T00:00:00Z;; esac\n"
            "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\",'"
            "\"\\\"status\\\":{\\\"token\\\":\\\"$tok\\\",\\\"expirationTimestamp\\\":\\\"$exp\\\"}}\"\n",
        true);
  auto client = NewKubeClient(Kubeconfig("    exec:\n      apiVersion: client.authentication.k8s.io/v1\n"
                                         "      command: ./plugin.sh\n      interactiveMode: Never\n"),
                              "");
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto secrets = (*client)->RESTClient().Secrets("default");
  // A credential the plugin has just given is sent even though its expiry has passed. The expiry
  // counts only at the next request, which runs the plugin again.
  auto first = secrets.Get("whoami");
  ASSERT_TRUE(first.ok()) << first.error().Message();
  EXPECT_EQ(StringField(*first, {"auth"}), "Bearer old");
  auto refused = secrets.Get("whoami");  // "old" had expired: the plugin gives "revoked"
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(IsUnauthorized(refused.error()));
  // revoked was good until 2999 by its own account, so only the server's 401 can have caused the
  // third run. The refused request itself is not repeated: its caller gets the 401, and the fresh
  // token serves the next one.
  auto third = secrets.Get("whoami");
  ASSERT_TRUE(third.ok()) << third.error().Message();
  EXPECT_EQ(StringField(*third, {"auth"}), "Bearer fresh");
}

TEST_F(ClientTest, ExecPluginMayReturnAClientCertificate) {
  // Certificate and key go into the status as plain PEM text, not as base64 like the -data fields
  // of a kubeconfig. No token is given, so the certificate is the only credential.
  json::object cred{{"apiVersion", "client.authentication.k8s.io/v1beta1"},
                    {"kind", "ExecCredential"},
                    {"status",
                     {{"clientCertificateData", TestCerts().client.cert_pem},
                      {"clientKeyData", TestCerts().client.key_pem}}}};
  std::string json_file = Write("cred.json", json::serialize(cred));
  std::string plugin = Write("plugin.sh", "#!/bin/sh\ncat " + json_file + "\n", true);
  // The v1beta1 configuration leaves out interactiveMode and is still accepted; the v1 ones in
  // these tests set it.
  auto who = WhoAmIWith(
      "    exec:\n      apiVersion: client.authentication.k8s.io/v1beta1\n      command: " + plugin + "\n");
  ASSERT_TRUE(who.ok()) << who.error().Message();
  // The name shows that the plugin's certificate was used in the TLS handshake, and the empty auth
  // that no header was sent beside it.
  EXPECT_EQ(StringField(*who, {"cn"}), "carol");
  EXPECT_EQ(StringField(*who, {"auth"}), "");
}

TEST_F(ClientTest, ExecPluginFailuresReadAsClientGoErrors) {
  std::string failing = Write("fail.sh", "#!/bin/sh\nexit 3\n", true);
  // Answers with v1beta1 while the kubeconfig below asks for v1; the mismatch is an error although
  // the token itself is well formed.
  std::string wrong = Write("wrong.sh",
                            "#!/bin/sh\necho '{\"apiVersion\":\"client.authentication.k8s.io/v1beta1\","
                            "\"kind\":\"ExecCredential\",\"status\":{\"token\":\"t\"}}'\n",
                            true);
  // Prints without end, so the call returns only because reading stops at a limit: 67108864 bytes,
  // which is 64 MiB. With exec, yes takes the place of the shell and is itself the child process.
  std::string endless = Write("endless.sh", "#!/bin/sh\nexec yes\n", true);
  std::string url = server_->Url() + "/api/v1/namespaces/default/secrets/whoami";
  struct Case {
    std::string command;
    std::string want;
  };
  std::vector<Case> cases = {
      {failing, "getting credentials: exec: executable " + failing + " failed with exit code 3"},
      {wrong,
       "getting credentials: exec plugin is configured to use API version client.authentication.k8s.io/v1, "
       "plugin returned version client.authentication.k8s.io/v1beta1"},
      {endless, "getting credentials: exec: reading stdout of the child: more than 67108864 bytes"},
      {"no-such-plugin-anywhere",
       "getting credentials: exec: executable no-such-plugin-anywhere not found\n\nIt looks like you are "
       "trying to "
       "use a client-go credential plugin that is not installed."},
  };
  for (const auto& c : cases) {
    auto who = WhoAmIWith("    exec:\n      apiVersion: client.authentication.k8s.io/v1\n      command: " +
                          c.command + "\n      interactiveMode: Never\n");
    ASSERT_FALSE(who.ok()) << c.command;
    // The plugin runs at the first request and not while the client is built, so its errors carry
    // the Get "<url>" prefix. Only the start is compared, because the text for a missing plugin
    // goes on after the part given here.
    EXPECT_THAT(who.error().Message(), ::testing::StartsWith("Get \"" + url + "\": " + c.want)) << c.command;
  }
}

TEST_F(ClientTest, MissingPluginShowsTheInstallHintOncePerProcess) {
  // The command name must not be used by another test of this program: the hint is shown once per
  // process, and an earlier failure of the same plugin would have used it up.
  std::string config =
      "    exec:\n      apiVersion: client.authentication.k8s.io/v1\n      command: "
      "no-such-plugin-with-hint\n"
      "      interactiveMode: Never\n      installHint: \"apt-get install the-plugin\"\n";
  auto who = WhoAmIWith(config);
  ASSERT_FALSE(who.ok());
  EXPECT_THAT(who.error().Message(),
              ::testing::EndsWith("client-go-credential-plugins\n\napt-get install the-plugin"));
  // Another connection of the same process: the failure alone.
  auto again = WhoAmIWith(config);
  ASSERT_FALSE(again.ok());
  // The message has to end right after "not found", so neither the general advice nor the
  // installHint may follow, although this is a new client with the same configuration.
  EXPECT_THAT(
      again.error().Message(),
      ::testing::EndsWith(": getting credentials: exec: executable no-such-plugin-with-hint not found"));
}

TEST_F(ClientTest, APIErrorsCarryReasonAndServerMessage) {
  auto client = NewKubeClient(Kubeconfig("    token: t\n"), "");
  ASSERT_TRUE(client.ok());
  // The default handler answers 404 with a Status for a target other than whoami. Its message
  // comes back bare, without the Get "<url>" prefix that transport and plugin failures have.
  auto missing = (*client)->RESTClient().Secrets("default").Get("x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "secrets \"x\" not found");
  EXPECT_TRUE(IsNotFound(missing.error()));
  EXPECT_FALSE(IsForbidden(missing.error()));
  EXPECT_EQ(AsAPIError(missing.error())->Code(), 404);
}

TEST_F(ClientTest, NewKubeClientFailuresNameThePath) {
  std::string missing = (dir_ / "nope").string();
  auto r = NewKubeClient(missing, "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(),
            "did not find kubeconfig path " + missing + ": stat " + missing + ": no such file or directory");

  fs::create_directories(dir_ / "locked");
  std::string inside = (dir_ / "locked/config").string();
  Write("locked/config", "");
  // Without search permission on the directory, stat fails with something other than ENOENT, which
  // takes NewKubeClient into its "error loading path" branch.
  chmod((dir_ / "locked").c_str(), 0);
  auto locked = NewKubeClient(inside, "");
  // Given back before an assertion can end the test, so that the temporary directory can still be
  // cleaned up.
  chmod((dir_ / "locked").c_str(), 0700);
  if (geteuid() != 0) {  // root may look into any directory
    ASSERT_FALSE(locked.ok());
    EXPECT_THAT(locked.error().Message(), ::testing::StartsWith("error loading path " + inside + ": stat "));
  }

  auto ctx = NewKubeClient(Kubeconfig("    token: t\n"), "elsewhere");
  ASSERT_FALSE(ctx.ok());
  EXPECT_EQ(ctx.error().Message(), "context \"elsewhere\" does not exist");

  // Stays in place for the rest of the test, including the auth-provider cases below.
  Write("ca.crt", "not a certificate");
  auto bad_ca = NewKubeClient(Kubeconfig("    token: t\n"), "");
  ASSERT_FALSE(bad_ca.ok());
  EXPECT_EQ(bad_ca.error().Message(), "unable to load root certificates: unable to parse bytes as PEM block");

  struct ProviderCase {
    std::string entry;
    std::string want;
  };
  // The oidc rows add one setting at a time, each getting past the previous complaint to the next.
  // ca.crt is still unusable here, so the expected texts also require that the auth provider is
  // checked before the root certificates.
  for (const auto& c : std::vector<ProviderCase>{
           {"{name: custom}", "no Auth Provider found for name \"custom\""},
           {"{name: oidc}", "Must provide idp-issuer-url"},
           {"{name: oidc, config: {idp-issuer-url: \"https://issuer\"}}", "Must provide client-id"},
       }) {
    auto provider = NewKubeClient(Kubeconfig("    auth-provider: " + c.entry + "\n"), "");
    ASSERT_FALSE(provider.ok()) << c.entry;
    EXPECT_EQ(provider.error().Message(), c.want);
  }
}

TEST_F(ClientTest, UnreachableServerReadsAsGoClientError) {
  // Port and kubeconfig are taken while the server still runs; after Stop nothing listens on that
  // port, and the refused connection is what the test needs.
  int port = server_->Port();
  std::string path = Kubeconfig("    token: t\n");
  server_->Stop();
  auto client = NewKubeClient(path, "");
  ASSERT_TRUE(client.ok());  // nothing is sent while building
  // The first request of this client, so the refusal shows up here. The limit=500 in the expected
  // URL is added by List itself, as the test passes none.
  auto r = (*client)->RESTClient().Nodes().List();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "Get \"https://127.0.0.1:" + std::to_string(port) +
                                     "/api/v1/nodes?limit=500\": dial tcp 127.0.0.1:" + std::to_string(port) +
                                     ": connect: connection refused");
}

TEST_F(ClientTest, ProxyURLOfTheClusterTunnelsWithItsCredentials) {
  tarvex::testing::ConnectProxy proxy;
  ASSERT_TRUE(proxy.Start().ok());
  std::string proxy_url = "http://user:pw@" + proxy.Url().substr(std::string("http://").size());
  std::string path =
      Write("proxied",
            "current-context: p\n"
            "contexts: [{name: p, context: {cluster: k, user: u}}]\n"
            "clusters: [{name: k, cluster: {server: \"" +
                server_->Url() + "\", certificate-authority: ca.crt, proxy-url: \"" + proxy_url +
                "\"}}]\n"
                "users: [{name: u, user: {token: t}}]\n");
  auto client = NewKubeClient(path, "");
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto who = (*client)->RESTClient().Secrets("default").Get("whoami");
  ASSERT_TRUE(who.ok()) << who.error().Message();
  EXPECT_EQ(StringField(*who, {"auth"}), "Bearer t");
  // A single tunnel was opened, and its target is the API server's address and port. The two
  // credentials stay apart: user:pw goes to the proxy as a Basic header, the bearer token only
  // shows up at the server.
  ASSERT_EQ(proxy.Targets().size(), 1u);
  EXPECT_EQ(proxy.Targets()[0], "127.0.0.1:" + std::to_string(server_->Port()));
  EXPECT_EQ(proxy.AuthHeaders(), (std::vector<std::string>{"Basic " + Base64Encode("user:pw")}));
}

TEST_F(ClientTest, ServerURLPathPrefixesAreKeptWhateverTheirSlashes) {
  // Rancher and other gateways serve a cluster under a path.
  for (std::string prefix : {"/k8s/clusters/c-abc", "/k8s/clusters/c-abc/", "/"}) {
    std::string path = Write("prefixed",
                             "current-context: p\n"
                             "contexts: [{name: p, context: {cluster: k, user: u}}]\n"
                             "clusters: [{name: k, cluster: {server: \"" +
                                 server_->Url() + prefix +
                                 "\", certificate-authority: ca.crt}}]\n"
                                 "users: [{name: u, user: {token: t}}]\n");
    auto client = NewKubeClient(path, "");
    ASSERT_TRUE(client.ok()) << client.error().Message();
    // WhoAmI looks for its path anywhere in the target, so it answers under each prefix; the exact
    // path is compared below.
    ASSERT_TRUE((*client)->RESTClient().Secrets("default").Get("whoami").ok()) << prefix;
    // With or without its last slash the prefix gives /k8s/clusters/c-abc/api/v1/..., and a lone
    // "/" gives /api/v1/..., so no double slash may arise where the two parts meet.
    std::string want = prefix == "/" ? "" : "/k8s/clusters/c-abc";
    EXPECT_EQ(server_->Requests().back().target, want + "/api/v1/namespaces/default/secrets/whoami");
  }
}

TEST_F(ClientTest, ImpersonationIsSentWithEveryRequest) {
  auto who = WhoAmIWith(
      "    token: t\n    as: jane\n    as-uid: \"42\"\n    as-groups: [devs]\n"
      "    as-user-extra: {\"acme.com/scope\": [read]}\n");
  ASSERT_TRUE(who.ok()) << who.error().Message();
  EXPECT_EQ(StringField(*who, {"auth"}), "Bearer t");
  // The token still identifies the real user while the impersonate headers name jane. A slash
  // cannot stand in a header name, so acme.com/scope arrives as acme.com%2fscope.
  EXPECT_EQ(StringField(*who, {"as"}),
            "impersonate-extra-acme.com%2fscope=read impersonate-group=devs impersonate-uid=42 "
            "impersonate-user=jane");
}

TEST_F(ClientTest, UnusableCredentialPiecesAreHandledAsKubectlDoes) {
  Write("client.key", TestCerts().client.key_pem);
  // Nothing is left once the newline is trimmed, which makes this an empty token rather than a
  // one-character one.
  Write("empty-token", "\n");
  // A key without a certificate is left unused.
  auto key_only = WhoAmIWith("    token: t\n    client-key: client.key\n");
  ASSERT_TRUE(key_only.ok()) << key_only.error().Message();
  EXPECT_EQ(StringField(*key_only, {"cn"}), "");
  // An empty token file is an error rather than an empty bearer token.
  auto empty = WhoAmIWith("    tokenFile: empty-token\n");
  ASSERT_FALSE(empty.ok());
  EXPECT_THAT(empty.error().Message(),
              HasSubstr(": read empty token from file \"" + (dir_ / "empty-token").string() + "\""));
}

TEST_F(ClientTest, ListsReadAsTheyArriveAreAskedAgainAfterRetryAfter) {
  // Shared between the test and the handler, which the server keeps until TearDown, after the
  // test's locals are gone; hence the shared_ptr. The mutex keeps handler calls from counting at
  // the same time.
  struct Plan {
    std::mutex mu;
    int calls = 0;
  };
  auto plan = std::make_shared<Plan>();
  Serve([plan](const RawRequest& req) {
    std::lock_guard<std::mutex> lock(plan->mu);
    ++plan->calls;
    // Requests 1 and 2 for busy are turned away with a wait of seven seconds each, and request 3
    // falls through to the list.
    if (req.target.find("/busy") != std::string::npos && plan->calls <= 2) {
      return MakeResponse(429,
                          R"({"kind":"Status","status":"Failure","reason":"TooManyRequests",)"
                          R"("message":"Too many requests, please try again later.","code":429})",
                          "application/json", {{"Retry-After", "7"}});
    }
    if (req.target.find("/limited") != std::string::npos) {
      return MakeResponse(429, "slow down", "text/plain");  // no Retry-After: not repeated
    }
    return MakeResponse(200, R"({"kind":"SecretList","metadata":{},"items":[]})");
  });
  tarvex::testing::FakeClock clock;
  auto client = NewKubeClient(Kubeconfig("    token: t\n"), "", {}, &clock);
  ASSERT_TRUE(client.ok()) << client.error().Message();
  // Made after the client and kept to the end of the test: the waits run on the fake clock, which
  // has to move on while a request is waiting.
  tarvex::testing::TimePassing time_passes(clock);

  std::string body;
  // Pieces of successive tries would pile up in the same string, so the body of a 429 handed to
  // the callback would show up in front of the list.
  auto collect = [&body](std::string_view piece) {
    body.append(piece);
    return true;
  };
  util::Clock::TimePoint start = clock.Now();
  auto busy = (*client)->RESTClient().Secrets("busy").ListStream({}, collect);
  ASSERT_TRUE(busy.ok()) << busy.error().Message();
  EXPECT_EQ(plan->calls, 3);
  EXPECT_EQ(body, R"({"kind":"SecretList","metadata":{},"items":[]})");  // only the answer's body
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(14));

  // Counting starts again for the second half: a 429 without Retry-After is to be reported after a
  // single try.
  plan->calls = 0;
  auto limited = (*client)->RESTClient().Secrets("limited").ListStream({}, collect);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(ReasonOf(limited.error()), "TooManyRequests");
  EXPECT_EQ(plan->calls, 1);
}

TEST_F(ClientTest, ABoundedConnectionDoesNotWaitForRetryAfter) {
  // The handler counts on the server's side while the test reads the number, so it is atomic; the
  // shared_ptr keeps it alive for as long as the server holds the handler.
  auto calls = std::make_shared<std::atomic<int>>(0);
  Serve([calls](const RawRequest&) {
    ++*calls;
    return MakeResponse(429, "slow down", "text/plain", {{"Retry-After", "7"}});
  });
  tarvex::testing::FakeClock clock;
  // The request may take two seconds in all and the server asks for a wait of seven, so waiting
  // could not end in time. The 429 is returned at once.
  auto client = NewKubeClient(Kubeconfig("    token: t\n"), "", {}, &clock, std::chrono::seconds(2));
  ASSERT_TRUE(client.ok()) << client.error().Message();
  EXPECT_EQ((*client)->RESTConfig().Timeout, std::chrono::seconds(2));
  util::Clock::TimePoint start = clock.Now();
  auto busy = (*client)->RESTClient().Secrets("default").Get("busy");
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(*calls, 1);
  // The fake clock has not moved at all, so there was no wait, not even one shortened to the two
  // seconds.
  EXPECT_EQ(clock.Now(), start);
}

TEST_F(ClientTest, OverloadedServersAreAskedAgainAfterRetryAfter) {
  struct Plan {
    std::mutex mu;
    int calls = 0;
  };
  auto plan = std::make_shared<Plan>();
  Serve([plan](const RawRequest& req) {
    std::lock_guard<std::mutex> lock(plan->mu);
    ++plan->calls;
    // calls is set back to 0 before each part of the test, so this count is that of the busy
    // secret alone.
    if (req.target.find("/busy") != std::string::npos && plan->calls <= 2) {
      return MakeResponse(429,
                          R"({"kind":"Status","status":"Failure","reason":"TooManyRequests",)"
                          R"("message":"Too many requests, please try again later.","code":429})",
                          "application/json", {{"Retry-After", "7"}});
    }
    // Never recovers, which shows where the repeating ends.
    if (req.target.find("/down") != std::string::npos) {
      return MakeResponse(503, "upstream connect error", "text/plain", {{"Retry-After", "2"}});
    }
    if (req.target.find("/limited") != std::string::npos) {
      return MakeResponse(429, "slow down", "text/plain");  // no Retry-After: not repeated
    }
    return MakeResponse(200, R"({"kind":"Secret","metadata":{"name":"busy"}})");
  });
  tarvex::testing::FakeClock clock;
  auto client = NewKubeClient(Kubeconfig("    token: t\n"), "", {}, &clock);
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto secrets = (*client)->RESTClient().Secrets("default");
  tarvex::testing::TimePassing time_passes(clock);

  util::Clock::TimePoint start = clock.Now();
  // Same plan as for the streamed list, but through a plain Get, whose body is read as a whole.
  auto busy = secrets.Get("busy");
  ASSERT_TRUE(busy.ok()) << busy.error().Message();
  EXPECT_EQ(plan->calls, 3);
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(14));  // twice the seven seconds asked for

  plan->calls = 0;
  start = clock.Now();
  auto down = secrets.Get("down");
  ASSERT_FALSE(down.ok());
  // The text sent with the 503 is not quoted: for this status the message is a fixed sentence.
  EXPECT_EQ(down.error().Message(), "the server is currently unable to handle the request");
  EXPECT_EQ(plan->calls, 11);  // the first try and ten more
  // Eleven requests have ten waits between them, and ten times two seconds is 20.
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(20));

  plan->calls = 0;
  // An update, so the rule that a 429 without Retry-After is not repeated is checked for a write
  // here, where the list test checks it for a read.
  auto limited = secrets.Update(json::object{{"metadata", {{"name", "limited"}}}});
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(ReasonOf(limited.error()), "TooManyRequests");
  EXPECT_EQ(plan->calls, 1);
}

TEST_F(ClientTest, ResponsesThatAreNeitherSuccessNorStatusReadAsClientGo) {
  Serve([](const RawRequest& req) {
    if (req.target.find("/gateway") != std::string::npos) {
      return MakeResponse(502, "<html><body><h1>502 Bad Gateway</h1></body></html>\n", "text/html");
    }
    if (req.target.find("/moved") != std::string::npos) {
      // Location names another host than the loopback server, which is what makes the client
      // refuse it; the 302 without a Location below is a different failure.
      return MakeResponse(302, "", "text/html", {{"Location", "https://login.example/"}});
    }
    if (req.target.find("/nowhere") != std::string::npos) return MakeResponse(302, "", "text/html");
    // Reached by the secret x. The body is plain text and no Status, so reason and message must
    // both come from the 401.
    return MakeResponse(401, "Unauthorized\n", "text/plain");
  });
  auto client = NewKubeClient(Kubeconfig("    token: t\n"), "");
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto secrets = (*client)->RESTClient().Secrets("default");
  auto gateway = secrets.Get("gateway");
  ASSERT_FALSE(gateway.ok());
  // The page is quoted without the newline at its end.
  EXPECT_EQ(
      gateway.error().Message(),
      "an error on the server (\"<html><body><h1>502 Bad Gateway</h1></body></html>\") has prevented the "
      "request from succeeding");
  // A redirect to another server is not followed (our credentials would go
  // along): a login page is no API answer.
  auto moved = secrets.Get("moved");
  ASSERT_FALSE(moved.ok());
  EXPECT_THAT(moved.error().Message(),
              HasSubstr("redirect to \"https://login.example/\" not followed: only redirects to the same "
                        "scheme, host and port are followed"));
  auto nowhere = secrets.Get("nowhere");
  ASSERT_FALSE(nowhere.ok());
  // With no Location there is nothing to follow, so the 302 is treated as an unexpected status and
  // not as a refused redirect.
  EXPECT_EQ(nowhere.error().Message(),
            "the server responded with the status code 302 but did not return more information");
  auto refused = secrets.Get("x");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(IsUnauthorized(refused.error()));
  EXPECT_EQ(refused.error().Message(), "the server has asked for the client to provide credentials");
}

// A Status whose message runs to megabytes: the error keeps the reason and
// at most a few KiB of the message, however the server sends it.
TEST_F(ClientTest, AStatusMessageOfAnySizeIsCutInTheError) {
  const std::string long_message(40000, 'm');
  const std::string huge_message(1 << 20, 'h');
  // The handler refers to the two strings by reference, so they must outlive the last request;
  // both requests are made inside this test.
  Serve([&](const RawRequest& req) {
    const std::string& message = req.target.find("/huge") != std::string::npos ? huge_message : long_message;
    // The reason stands in front of the message on purpose: only the start of the huge answer is
    // read, and a reason after the message would lie beyond the cut.
    return MakeResponse(403, R"({"kind":"Status","apiVersion":"v1","status":"Failure","reason":"Forbidden",)"
                             R"("code":403,"message":")" +
                                 message + "\"}");
  });
  auto client = NewKubeClient(Kubeconfig("    token: t\n"), "");
  ASSERT_TRUE(client.ok()) << client.error().Message();
  auto secrets = (*client)->RESTClient().Secrets("default");
  auto cut = secrets.Get("long");
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(IsForbidden(cut.error()));
  // 4096 characters are kept, so the count reads 40000 - 4096 = 35904.
  EXPECT_EQ(cut.error().Message(),
            std::string(4096, 'm') + "... (" + std::to_string(40000 - 4096) + " more bytes)");
  // Past what is read of an error answer at all, the Status is read as far
  // as it came: its reason, and its message cut as a whole one is (the count
  // is of the answer's bytes after the cut, its closing "} too).
  auto huge = secrets.Get("huge");
  ASSERT_FALSE(huge.ok());
  EXPECT_TRUE(IsForbidden(huge.error()));
  // Here the count is 1048576 + 2 - 4096 = 1044482.
  EXPECT_EQ(huge.error().Message(), std::string(4096, 'h') + "... (" +
                                        std::to_string(huge_message.size() + 2 - 4096) + " more bytes)");
}

TEST_F(ClientTest, SecretsStayOutOfErrorTexts) {
  int port = server_->Port();
  server_->Stop();  // every request fails
  // The address of the stopped server, used in the rows below as the API server or as the proxy,
  // so that connecting to it is refused.
  std::string dead = "127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string server;
    std::string proxy;
    std::string user;
  };
  // Each credential contains the word SECRET, which the loop searches for, and its own number,
  // which tells which one leaked. They sit in tokens, in a password, in the server's URL and in
  // the proxy's. The last proxy URL has an unclosed bracket, so the text of a URL that cannot be
  // parsed is covered too.
  std::vector<Case> cases = {
      {"https://" + dead, "", "    token: tok-SECRET-1\n"},
      {"https://" + dead, "", "    username: admin\n    password: pw-SECRET-2\n"},
      {"https://admin:pw-SECRET-3@" + dead, "", "    token: tok-SECRET-4\n"},
      {"https://api.example", "http://bob:pw-SECRET-5@" + dead, "    token: tok-SECRET-6\n"},
      {"https://api.example", "http://bob:pw-SECRET-7@[bad", "    token: tok-SECRET-8\n"},
  };
  for (const auto& c : cases) {
    std::string path = Write("secretive",
                             "current-context: s\n"
                             "contexts: [{name: s, context: {cluster: k, user: u}}]\n"
                             "clusters: [{name: k, cluster: {server: \"" +
                                 c.server + "\", certificate-authority: ca.crt" +
                                 (c.proxy.empty() ? "" : ", proxy-url: \"" + c.proxy + "\"") +
                                 "}}]\nusers:\n- name: u\n  user:\n" + c.user);
    std::string text;
    auto client = NewKubeClient(path, "");
    // Some rows may fail while the client is built and others only at the request. Either error
    // will do, as the check is on its text and not on where it arose.
    if (!client.ok()) {
      text = client.error().Message();
    } else {
      auto r = (*client)->RESTClient().Secrets("default").Get("whoami");
      ASSERT_FALSE(r.ok()) << c.server;
      text = r.error().Message();
    }
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  }
}

TEST_F(ClientTest, InsecureSkipsVerificationButNotTogetherWithARootCertificate) {
  // cluster_extra lands inside the braces of the cluster entry, so a value that is not empty has
  // to begin with a comma.
  auto config = [&](const std::string& cluster_extra) {
    return Write("insecure",
                 "current-context: i\n"
                 "contexts: [{name: i, context: {cluster: k, user: u}}]\n"
                 "clusters: [{name: k, cluster: {server: \"" +
                     server_->Url() + "\", insecure-skip-tls-verify: true" + cluster_extra +
                     "}}]\nusers: [{name: u, user: {token: t}}]\n");
  };
  auto unchecked = NewKubeClient(config(""), "");
  ASSERT_TRUE(unchecked.ok()) << unchecked.error().Message();
  // The kubeconfig names no CA, and the server's certificate comes from the test's own one, so
  // this get succeeds only if verification is really skipped.
  EXPECT_TRUE((*unchecked)->RESTClient().Secrets("default").Get("whoami").ok());

  // Both ways of giving a root certificate, by file and inline, must clash with the insecure flag,
  // and already while the client is built.
  for (const std::string& ca :
       std::vector<std::string>{", certificate-authority: ca.crt",
                                ", certificate-authority-data: " + Base64Encode(TestCerts().ca.cert_pem)}) {
    auto both = NewKubeClient(config(ca), "");
    ASSERT_FALSE(both.ok()) << ca;
    EXPECT_EQ(both.error().Message(),
              "specifying a root certificates file with the insecure flag is not allowed");
  }
}

TEST_F(ClientTest, LogsTheKubeconfigAndContextItUses) {
  // Held in an optional so that capturing can be ended by reset() before the assertions run; the
  // text is copied out first, since it goes with the object.
  std::optional<tarvex::testing::CapturedLog> logs(std::in_place, log::Level::Info, log::Format::Text);
  std::string path = Kubeconfig("    token: t\n");
  // "test" is also the current context of the file, yet it is logged: NewKubeClient reports a
  // context whenever one is passed, without comparing it.
  auto client = NewKubeClient(path, "test");
  const std::string text = logs->Text();
  logs.reset();
  ASSERT_TRUE(client.ok()) << client.error().Message();
  EXPECT_THAT(text, HasSubstr("using kubecontext: test"));
  EXPECT_THAT(text, HasSubstr("using kubeconfig: " + path));
  EXPECT_EQ((*client)->KubeConfigPath(), path);
  // The client keeps path and context as they were passed in.
  EXPECT_EQ((*client)->ContextName(), "test");
}

}  // namespace
}  // namespace tarvex::kube
