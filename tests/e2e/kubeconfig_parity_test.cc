// kubectl is the judge of how a kubeconfig is read: each known cause of a
// disagreement, run through kubectl and tarvexctl against the same recording
// servers (support/kubeconfig_parity.h), must come out the same.

#include "support/kubeconfig_parity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tarvex::testing {
namespace {

std::string Config(const std::string& cluster, const std::string& user, const std::string& extra = "") {
  return "current-context: c\n"
         "contexts: [{name: c, context: {cluster: k, user: u}}]\n"
         "clusters: [{name: k, cluster: " +
         cluster + "}]\nusers: [{name: u, user: " + user + "}]\n" + extra;
}

const char* kTLS = "{server: \"https://{S0}\", certificate-authority: ca.crt}";

struct Expect {
  ParityCase c;
  std::string want_tarvex;  // a part of tarvexctl's output that must appear ("" for none)
  // A difference we keep on purpose (docs/architecture.md): tarvexctl sends
  // nothing where kubectl follows a redirect to another server or sends the
  // server URL's password over plain HTTP.
  bool kept = false;
};

const char* kEnvPlugin =
    "exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-env.sh, "
    "interactiveMode: Never";

TEST_F(KubeconfigParityTest, KnownCausesAgreeWithKubectl) {
  std::vector<Expect> cases = {
      // Credentials never travel over plain HTTP; a missing token file is then
      // no failure, and no plugin runs.
      {{"http token", {Config("{server: \"http://{S3}\"}", "{token: secret}")}}, ""},
      {{"http missing token file", {Config("{server: \"http://{S3}\"}", "{tokenFile: /nonexistent/token}")}},
       ""},
      {{"http basic", {Config("{server: \"http://{S3}\"}", "{username: bob, password: pw}")}}, ""},
      {{"http exec",
        {Config("{server: \"http://{S3}\"}",
                "{exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-v1.sh, "
                "interactiveMode: Never}}")}},
       ""},
      {{"http client cert",
        {Config("{server: \"http://{S3}\"}", "{client-certificate: alice.crt, client-key: alice.key}")}},
       ""},
      {{"https token", {Config(kTLS, "{token: secret, as: jane}")}}, ""},
      // Booleans and typed fields as Go reads them.
      {{"quoted true",
        {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: \"true\"}", "{token: t}")}},
       "json: cannot unmarshal string into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify "
       "of "
       "type bool"},
      {{"Yes is true", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: Yes}", "{token: t}")}},
       ""},
      {{"ON is true", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: ON}", "{token: t}")}},
       ""},
      {{"1 is no bool", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: 1}", "{token: t}")}},
       "cannot unmarshal number into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify"},
      {{"maybe", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: \"maybe\"}", "{token: t}")}},
       ""},
      {{"server 5", {Config("{server: 5}", "{token: t}")}},
       "cannot unmarshal number into Go struct field Cluster.clusters.cluster.server of type string"},
      {{"token number", {Config(kTLS, "{token: 12345}")}},
       "cannot unmarshal number into Go struct field AuthInfo.users.user.token of type string"},
      {{"token bool", {Config(kTLS, "{token: true}")}}, "cannot unmarshal bool"},
      {{"kind Pod", {"kind: Pod\n" + Config(kTLS, "{token: t}")}},
       "no kind \"Pod\" is registered for version \"v1\""},
      {{"apiVersion v2", {"apiVersion: v2\n" + Config(kTLS, "{token: t}")}},
       "no kind \"Config\" is registered"},
      {{"clusters mapping", {"clusters: {name: k}\n"}},
       "json: cannot unmarshal object into Go struct field Config.clusters of type []v1.NamedCluster"},
      // The server URL keeps its path prefix, not its query or fragment.
      {{"query", {Config("{server: \"https://{S0}/pfx?x=1\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      {{"fragment",
        {Config("{server: \"https://{S0}/pfx#frag\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      {{"query without path",
        {Config("{server: \"https://{S0}?x=1\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      // No scheme: plain HTTP, whatever TLS settings are beside it.
      {{"no scheme with CA", {Config("{server: \"{S3}\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      {{"no scheme insecure", {Config("{server: \"{S3}\", insecure-skip-tls-verify: true}", "{token: t}")}},
       ""},
      {{"insecure and CA over http",
        {Config("{server: \"http://{S3}\", insecure-skip-tls-verify: true, certificate-authority: ca.crt}",
                "{token: t}")}},
       ""},
      {{"insecure and CA over https",
        {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: true, certificate-authority: ca.crt}",
                "{token: t}")}},
       "specifying a root certificates file with the insecure flag is not allowed"},
      // A password alone is no basic authentication: the plugin speaks.
      {{"password and plugin",
        {Config(kTLS,
                "{password: pw, exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-v1.sh, "
                "interactiveMode: Never}}")}},
       ""},
      // An entry without a body is still the first file's entry.
      {{"null user first",
        {Config("{server: \"http://{S3}\"}", "null"), Config("{server: \"http://{S3}\"}", "{as: jane}")}},
       ""},
      {{"null cluster first",
        {Config("null", "{as: jane}"), Config(kTLS, "{token: t}")},
        false,
        false,
        "",
        {{"KUBERNETES_MASTER", "http://{S3}"}}},
       ""},
      {{"repeated key",
        {Config("{server: \"https://{S1}\", server: \"https://{S0}\", certificate-authority: ca.crt}",
                "{token: t}")}},
       ""},
      // Authentication forms kubectl still speaks, and one it no longer does.
      {{"oidc id-token",
        {Config(kTLS,
                "{auth-provider: {name: oidc, config: {idp-issuer-url: \"https://{S2}\", client-id: cli, "
                "id-token: " +
                    JWT(4102444800) + "}}}")}},
       ""},
      // An expired id-token is refreshed at the issuer and the new tokens go
      // into the file that holds the user (here the second).
      {{"oidc refresh",
        {"current-context: c\ncontexts: [{name: c, context: {cluster: k, user: u}}]\nclusters: [{name: k, "
         "cluster: " +
             std::string(kTLS) + "}]\n",
         "users: [{name: u, user: {auth-provider: {name: oidc, config: {idp-issuer-url: \"https://{S1}/\", "
         "idp-certificate-authority-data: {CA}, client-id: cli, client-secret: sec, refresh-token: rt-1, "
         "id-token: " +
             JWT(1000) + "}}}}]\n"},
        false,
        false,
        "",
        {}},
       ""},
      {{"oidc refresh over the first file",
        {"users: [{name: u, user: {auth-provider: {name: oidc, config: {idp-issuer-url: \"https://{S1}\", "
         "idp-certificate-authority-data: {CA}, client-id: cli, refresh-token: rt-1}}}}]\n",
         Config(kTLS, "{token: other}")}},
       ""},
      {{"oidc refused refresh",
        {Config(kTLS,
                "{auth-provider: {name: oidc, config: {idp-issuer-url: \"https://{S1}\", "
                "idp-certificate-authority-data: {CA}, client-id: cli, refresh-token: stale}}}")}},
       "failed to refresh token: oauth2: \"invalid_grant\""},
      {{"socks5 proxy-url",
        {Config("{server: \"https://{S0}\", certificate-authority: ca.crt, proxy-url: \"{SOCKS}\"}",
                "{token: t}")}},
       ""},
      {{"socks5 proxy-url to http",
        {Config("{server: \"http://{S3}\", proxy-url: \"{SOCKS}\"}", "{as: jane}")}},
       ""},
      {{"exec v1alpha1",
        {Config(kTLS,
                "{exec: {apiVersion: client.authentication.k8s.io/v1alpha1, command: ./plugin-v1.sh}}")}},
       "exec plugin: invalid apiVersion \"client.authentication.k8s.io/v1alpha1\""},
      {{"exec v1beta1",
        {Config(kTLS,
                "{exec: {apiVersion: client.authentication.k8s.io/v1beta1, command: ./plugin-v1beta1.sh}}")}},
       ""},
      // No configuration: KUBERNETES_MASTER is the default server.
      {{"KUBERNETES_MASTER", {}, false, false, "", {{"KUBERNETES_MASTER", "http://{S3}"}}}, ""},
      {{"KUBERNETES_MASTER fills a cluster",
        {Config("{certificate-authority: ca.crt}", "{token: t}")},
        false,
        false,
        "",
        {{"KUBERNETES_MASTER", "https://{S1}"}}},
       ""},
      // TLS to an HTTPS proxy, verified against the cluster's roots.
      {{"https proxy-url",
        {Config(
            "{server: \"https://{S0}\", certificate-authority: ca.crt, proxy-url: \"https://{HTTPSPROXY}\"}",
            "{token: t}")}},
       ""},
      {{"https proxy-url with a user",
        {Config("{server: \"https://{S0}\", certificate-authority: ca.crt, proxy-url: "
                "\"https://pu:pw@{HTTPSPROXY}\"}",
                "{token: t}")}},
       ""},
      {{"https proxy-url untrusted",
        {Config(
            "{server: \"https://{S0}\", certificate-authority: ca.crt, proxy-url: \"https://{BADPROXY}\"}",
            "{token: t}")}},
       "proxyconnect tcp: tls: failed to verify certificate: x509: certificate signed by unknown authority"},
      {{"https proxy-url insecure cluster",
        {Config(
            "{server: \"https://{S0}\", insecure-skip-tls-verify: true, proxy-url: \"https://{BADPROXY}\"}",
            "{token: t}")}},
       ""},
      {{"https proxy to http",
        {Config("{server: \"http://{S3}\", proxy-url: \"https://{HTTPSPROXY}\"}", "{}")}},
       ""},
      // A proxy user without a password is "pu:".
      {{"proxy user without password",
        {Config(
            "{server: \"https://{S0}\", certificate-authority: ca.crt, proxy-url: \"http://pu@{HTTPPROXY}\"}",
            "{token: t}")}},
       ""},
      // Under CGI, HTTP_PROXY is refused, even for loopback; HTTPS_PROXY is not.
      {{"HTTP_PROXY under CGI",
        {Config("{server: \"http://{S3}\"}", "{}")},
        false,
        false,
        "",
        {{"HTTP_PROXY", "http://{HTTPPROXY}"}, {"REQUEST_METHOD", "GET"}}},
       "refusing to use HTTP_PROXY value in CGI environment; see golang.org/s/cgihttpproxy"},
      {{"HTTPS_PROXY under CGI",
        {Config(kTLS, "{token: t}")},
        false,
        false,
        "",
        {{"HTTPS_PROXY", "https://{HTTPSPROXY}"}, {"REQUEST_METHOD", "GET"}}},
       ""},
      // The plugin's environment: each name once, KUBERNETES_EXEC_INFO ours.
      {{"exec env names twice",
        {Config(kTLS,
                std::string("{") + kEnvPlugin +
                    ", env: [{name: PARITY_A, value: one}, {name: PARITY_B, value: b}, {name: PARITY_A, "
                    "value: two}, {name: KUBERNETES_EXEC_INFO, value: forged}]}}")}},
       ""},
      // The whole cluster for a plugin that asks for it.
      {{"exec cluster info",
        {Config(
            "{server: \"https://{S0}\", certificate-authority: ca.crt, tls-server-name: localhost, "
            "disable-compression: true, extensions: [{name: client.authentication.k8s.io/exec, extension: "
            "{audience: parity, scopes: [a, b], count: 3}}, {name: other, extension: {x: 1}}]}",
            std::string("{") + kEnvPlugin + ", provideClusterInfo: true}}")}},
       ""},
      {{"exec cluster info with a proxy",
        {Config("{server: \"https://{S0}\", certificate-authority-data: {CA}, proxy-url: \"{SOCKS}\"}",
                std::string("{") + kEnvPlugin + ", provideClusterInfo: true}}")}},
       ""},
      {{"disable-compression",
        {Config("{server: \"https://{S0}\", certificate-authority: ca.crt, disable-compression: true}",
                "{token: t}")}},
       ""},
      // Go's shared transport (no TLS settings, no proxy) asks for gzip all the same.
      {{"disable-compression over plain http",
        {Config("{server: \"http://{S3}\", disable-compression: true}", "{}")}},
       ""},
      {{"disable-compression through a proxy",
        {Config("{server: \"http://{S3}\", disable-compression: true, proxy-url: \"{SOCKS}\"}", "{}")}},
       ""},
      // SNI and verification without the trailing dot.
      {{"tls-server-name with a dot",
        {Config("{server: \"https://{S0}\", certificate-authority: ca.crt, tls-server-name: localhost.}",
                "{token: t}")}},
       ""},
      // The server's own certificate as the authority.
      {{"pinned leaf",
        {Config("{server: \"https://{S0}\", certificate-authority: server.crt}", "{token: t}")}},
       ""},
      // The server URL's user and password, in place of the token.
      {{"credentials in the server URL",
        {Config("{server: \"https://uu:pp@{S0}\", certificate-authority: ca.crt}", "{token: t, as: jane}")}},
       ""},
      {{"credentials in a plain server URL", {Config("{server: \"http://uu:pp@{S3}\"}", "{}")}}, "", true},
      // Redirects: followed within the server, not to another.
      {{"redirect within the server",
        {Config("{server: \"https://{S0}/redirect/307/https/{S0}\", certificate-authority: ca.crt}",
                "{token: t}")}},
       ""},
      {{"redirect to another server",
        {Config("{server: \"https://{S0}/redirect/302/https/{S1}\", certificate-authority: ca.crt}",
                "{token: t}")}},
       "not followed: only redirects to the same scheme, host and port are followed",
       true},
      {{"redirect to plain http",
        {Config("{server: \"https://{S0}/redirect/302/http/{S3}\", certificate-authority: ca.crt}",
                "{token: t}")}},
       "not followed",
       true},
      {{"dangling context", {"current-context: gone\n"}},
       "cannot load kubernetes client: invalid configuration: context was not found for specified context: "
       "gone\n"},
  };
  // The environment's proxies skip loopback literals: only a name of this
  // machine shows them at work.
  if (!LoopbackName().empty()) {
    cases.push_back(
        {{"HTTPS_PROXY",
          {Config("{server: \"https://{N0}\", certificate-authority: ca.crt, tls-server-name: localhost}",
                  "{token: t}")},
          false,
          false,
          "",
          {{"HTTPS_PROXY", "https://pu@{HTTPSPROXY}"}}},
         ""});
    cases.push_back(
        {{"HTTPS_PROXY untrusted",
          {Config("{server: \"https://{N0}\", certificate-authority: ca.crt, tls-server-name: localhost}",
                  "{token: t}")},
          false,
          false,
          "",
          {{"HTTPS_PROXY", "https://{BADPROXY}"}}},
         "proxyconnect tcp: tls: failed to verify certificate"});
  } else {
    std::printf("no name of this machine resolves to loopback: the HTTPS_PROXY cases are left out\n");
  }
  std::vector<ParityCase> plain;
  for (const auto& e : cases) plain.push_back(e.c);
  auto outcomes = RunParityCases(plain, kubectl_, std::chrono::seconds(120));
  for (size_t i = 0; i < cases.size(); ++i) {
    const ParityCase& c = cases[i].c;
    ASSERT_TRUE(outcomes[i].has_value()) << c.name << ": not run in time";
    const Outcome& o = *outcomes[i];
    if (std::getenv("TARVEX_KUBECONFIG_PARITY_VERBOSE") != nullptr) {
      std::printf("%-40s kubectl: %s\n%-40s tarvexctl: %s\n", c.name.c_str(), o.kubectl.Summary().c_str(), "",
                  o.tarvex.Summary().c_str());
    }
    EXPECT_FALSE(o.kubectl.excluded) << c.name << ": " << o.kubectl.output;
    if (cases[i].kept) {
      // We send nothing where kubectl would: no redirected request, no
      // credentials in the clear.
      EXPECT_EQ(o.tarvex.landed, "") << c.name << ": " << o.tarvex.Summary();
      EXPECT_NE(o.kubectl.Summary(), o.tarvex.Summary()) << c.name << ": no longer a difference";
    } else {
      EXPECT_TRUE(o.Agree()) << c.name << "\n  kubectl:   " << o.kubectl.Summary() << "\n"
                             << o.kubectl.output << "\n  tarvexctl: " << o.tarvex.Summary() << "\n"
                             << o.tarvex.output;
    }
    if (!cases[i].want_tarvex.empty()) {
      EXPECT_THAT(o.tarvex.output, ::testing::HasSubstr(cases[i].want_tarvex)) << c.name;
    }
    // Nothing secret over plain HTTP, whoever sent it.
    for (const Observed* obs : {&o.kubectl, &o.tarvex}) {
      if (obs == &o.kubectl && cases[i].kept) continue;
      if (obs->server == 3) {
        EXPECT_EQ(obs->authorization, "") << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace tarvex::testing
