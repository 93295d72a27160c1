#include "kube/kubeconfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kube/objects.h"
#include "support/files.h"

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Saves and restores the environment variables a test changes.
class EnvGuard {
 public:
  explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names)) {
    for (const auto& n : names_) {
      const char* v = std::getenv(n.c_str());
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (saved_[i]) {
        setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
      } else {
        unsetenv(names_[i].c_str());
      }
    }
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> saved_;
};

class KubeconfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KUBECONFIG");
    unsetenv("KUBERNETES_SERVICE_HOST");
    unsetenv("KUBERNETES_SERVICE_PORT");
    setenv("HOME", (dir_ / "home").c_str(), 1);
  }

  std::string Write(const std::string& rel, const std::string& text) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  InClusterEnvironment NoCluster() { return InClusterEnvironment{(dir_ / "no-serviceaccount").string()}; }

  EnvGuard env_{{"KUBECONFIG", "HOME", "KUBERNETES_SERVICE_HOST", "KUBERNETES_SERVICE_PORT"}};
  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
};

constexpr const char* kFirst = R"(
apiVersion: v1
kind: Config
current-context: one
clusters:
- name: shared
  cluster:
    server: https://first.example:6443
    certificate-authority: certs/ca.crt
contexts:
- name: one
  context: {cluster: shared, user: alice}
users:
- name: alice
  user:
    client-certificate: certs/alice.crt
    client-key: /abs/alice.key
)";

constexpr const char* kSecond = R"(
current-context: two
clusters:
- name: shared
  cluster: {server: https://second.example:6443}
- name: other
  cluster:
    server: https://other.example:6443
    insecure-skip-tls-verify: true
    tls-server-name: api.internal
    proxy-url: http://proxy.example:3128
contexts:
- name: one
  context: {cluster: other, user: bob}
- name: two
  context: {cluster: other, user: bob}
users:
- name: bob
  user: {token: bob-token}
)";

TEST_F(KubeconfigTest, MergesTheKubeconfigListFirstDefinitionWins) {
  std::string a = Write("a/config", kFirst);
  std::string b = Write("b/config", kSecond);
  std::string missing = (dir_ / "missing/config").string();  // skipped, as kubectl does
  setenv("KUBECONFIG", (a + "::" + missing + ":" + b + ":" + a + ":").c_str(), 1);
  LoadingRules rules = DefaultLoadingRules();
  EXPECT_EQ(rules.Precedence, (std::vector<std::string>{a, missing, b}));

  Write("a/certs/ca.crt", "ca");
  Write("a/certs/alice.crt", "cert");
  auto cfg = ResolveRestConfig(rules, {}, NoCluster());
  ASSERT_FALSE(cfg.ok());  // /abs/alice.key does not exist
  EXPECT_THAT(cfg.error().Message(),
              HasSubstr("invalid configuration: unable to read client-key /abs/alice.key for alice due to"));

  // The second file's context "two" is reachable, with its own cluster.
  auto two = ResolveRestConfig(rules, {"two", ""}, NoCluster());
  ASSERT_TRUE(two.ok()) << two.error().Message();
  EXPECT_EQ(two->Host, "https://other.example:6443");
  EXPECT_TRUE(two->TLS.Insecure);
  EXPECT_EQ(two->TLS.ServerName, "api.internal");
  EXPECT_EQ(two->ProxyURL, "http://proxy.example:3128");
  EXPECT_EQ(two->BearerToken, "bob-token");
}

TEST_F(KubeconfigTest, FileLoadingResolvesRelativePathsAgainstTheFile) {
  std::string a = Write("a/config", kFirst);
  auto cfg = LoadKubeConfigFile(a);
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->CurrentContext, "one");
  EXPECT_EQ(cfg->Clusters.at("shared").CertificateAuthority, (dir_ / "a/certs/ca.crt").string());
  EXPECT_EQ(cfg->Users.at("alice").ClientCertificate, (dir_ / "a/certs/alice.crt").string());
  EXPECT_EQ(cfg->Users.at("alice").ClientKey, "/abs/alice.key");

  KubeConfig merged = *cfg;
  MergeKubeConfig(merged, *LoadKubeConfigFile(Write("b/config", kSecond)));
  EXPECT_EQ(merged.CurrentContext, "one");
  EXPECT_EQ(merged.Clusters.at("shared").Server, "https://first.example:6443");
  EXPECT_EQ(merged.Contexts.at("one").Cluster, "shared");
  EXPECT_EQ(merged.Contexts.count("two"), 1u);
}

TEST_F(KubeconfigTest, DefaultsToTheHomeKubeconfig) {
  Write("home/.kube/config", kSecond);
  LoadingRules rules = DefaultLoadingRules();
  ASSERT_EQ(rules.Precedence.size(), 1u);
  auto cfg = ResolveRestConfig(rules, {}, NoCluster());
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->Host, "https://other.example:6443");
}

TEST_F(KubeconfigTest, ExplicitPathIsTheOnlyFileRead) {
  Write("home/.kube/config", kFirst);
  std::string b = Write("b/config", kSecond);
  setenv("KUBECONFIG", Write("c/config", kFirst).c_str(), 1);
  LoadingRules rules;
  rules.ExplicitPath = b;
  auto cfg = ResolveRestConfig(rules, {"one", ""}, NoCluster());
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->Host, "https://other.example:6443");
}

TEST_F(KubeconfigTest, FailuresReadAsKubectlMessages) {
  std::string good = Write("good/config", kSecond);
  std::string dangling = Write("dangling/config", "current-context: gone\n");
  std::string bad_yaml = Write("bad/config", "clusters: [unclosed\n");
  std::string bad_b64 = Write("b64/config", R"(
clusters:
- name: c
  cluster: {server: "https://x", certificate-authority-data: "!!notbase64"}
)");
  struct Case {
    std::string name;
    std::string path;
    std::string context;
    std::string want;  // exact, or a prefix when ending in "..."
  };
  std::vector<Case> cases = {
      {"no files", "", "",
       "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment "
       "variable"},
      {"no files, context", "", "x", "context \"x\" does not exist"},
      {"missing context", good, "nope", "context \"nope\" does not exist"},
      // The missing context is the one reason: kubectl adds none.
      {"dangling current context", dangling, "",
       "invalid configuration: context was not found for specified context: gone"},
      {"bad yaml", bad_yaml, "", "error loading config file \"" + bad_yaml + "\": yaml: ..."},
      {"bad base64", bad_b64, "",
       "error loading config file \"" + bad_b64 + "\": illegal base64 data at input byte ..."},
  };
  for (const auto& c : cases) {
    LoadingRules rules;
    rules.ExplicitPath = c.path;
    auto cfg = ResolveRestConfig(rules, {c.context, ""}, NoCluster());
    ASSERT_FALSE(cfg.ok()) << c.name;
    if (c.want.size() > 3 && c.want.substr(c.want.size() - 3) == "...") {
      EXPECT_THAT(cfg.error().Message(), ::testing::StartsWith(c.want.substr(0, c.want.size() - 3)))
          << c.name;
    } else {
      EXPECT_EQ(cfg.error().Message(), c.want) << c.name;
    }
  }
}

TEST_F(KubeconfigTest, UserValidationNamesTheUser) {
  std::string path = Write("v/config", R"(
current-context: c
contexts: [{name: c, context: {cluster: k, user: u}}]
clusters: [{name: k, cluster: {server: "https://k"}}]
users:
- name: u
  user:
    token: t
    username: a
    password: b
    exec: {apiVersion: client.authentication.k8s.io/v1, command: plugin}
)");
  LoadingRules rules;
  rules.ExplicitPath = path;
  auto cfg = ResolveRestConfig(rules, {}, NoCluster());
  ASSERT_FALSE(cfg.ok());
  EXPECT_EQ(cfg.error().Message(),
            "invalid configuration: [interactiveMode must be specified for u to use exec authentication "
            "plugin, more "
            "than one authentication method found for u; found [token basicAuth], only one is allowed]");
}

TEST_F(KubeconfigTest, RefusesContradictoryEntriesAsKubectlDoes) {
  Write("t/ca.crt", "ca");
  Write("t/c.crt", "cert");
  Write("t/c.key", "key");
  struct Case {
    std::string cluster;  // flow mappings
    std::string user;
    std::string want;
  };
  std::string server = "server: \"https://k:6443\"";
  std::vector<Case> cases = {
      {server + ", certificate-authority: ca.crt, certificate-authority-data: Q0E=", "token: t",
       "invalid configuration: certificate-authority-data and certificate-authority are both specified for "
       "k. "
       "certificate-authority-data will override."},
      {server, "client-certificate: c.crt, client-certificate-data: Q0U=, client-key: c.key",
       "invalid configuration: client-cert-data and client-cert are both specified for u. client-cert-data "
       "will override."},
      {server, "client-certificate: c.crt, client-key: c.key, client-key-data: S0VZ",
       "invalid configuration: client-key-data and client-key are both specified for u; client-key-data will "
       "override"},
      {server, "client-certificate: c.crt",
       "invalid configuration: client-key-data or client-key must be specified for u to use the clientCert "
       "authentication method."},
      {server + ", certificate-authority: missing.crt", "token: t",
       "invalid configuration: unable to read certificate-authority " + (dir_ / "t/missing.crt").string() +
           " for k due to open " + (dir_ / "t/missing.crt").string() + ": no such file or directory"},
      {server, "exec: {command: p}, auth-provider: {name: oidc}",
       "invalid configuration: [authProvider cannot be provided in combination with an exec plugin for u, "
       "apiVersion must be specified for u to use exec authentication plugin, interactiveMode must be "
       "specified for u to use exec authentication plugin]"},
      {server, "token: t, as-groups: [admins]",
       "invalid configuration: requesting uid, groups or user-extra for u without impersonating a user"},
      {server + ", proxy-url: \"socks4://bob:hunter2@proxy:1080\"", "token: t",
       "invalid configuration: invalid 'proxy-url' \"socks4://bob:xxxxx@proxy:1080\" for cluster \"k\": "
       "unsupported scheme \"socks4\", must be http, https, or socks5"},
      {"certificate-authority-data: Q0E=", "token: t",
       "invalid configuration: no server found for cluster \"k\""},
  };
  for (const auto& c : cases) {
    std::string path = Write("t/config",
                             "current-context: c\n"
                             "contexts: [{name: c, context: {cluster: k, user: u}}]\n"
                             "clusters: [{name: k, cluster: {" +
                                 c.cluster + "}}]\nusers: [{name: u, user: {" + c.user + "}}]\n");
    LoadingRules rules;
    rules.ExplicitPath = path;
    auto cfg = ResolveRestConfig(rules, {}, NoCluster());
    ASSERT_FALSE(cfg.ok()) << c.user;
    EXPECT_EQ(cfg.error().Message(), c.want);
  }
}

TEST_F(KubeconfigTest, RefusesANameGivenTwiceInOneFile) {
  std::string path = Write("dup/config", R"(
current-context: c
contexts: [{name: c, context: {cluster: k, user: u}}]
clusters: [{name: k, cluster: {server: "https://k"}}]
users:
- {name: u, user: {token: first-secret}}
- {name: u, user: {token: second-secret}}
)");
  LoadingRules rules;
  rules.ExplicitPath = path;
  auto cfg = ResolveRestConfig(rules, {}, NoCluster());
  ASSERT_FALSE(cfg.ok());
  EXPECT_EQ(cfg.error().Message(),
            "error loading config file \"" + path +
                "\": error converting *[]NamedAuthInfo into *map[string]*api.AuthInfo: "
                "duplicate name \"u\" in list");
}

TEST_F(KubeconfigTest, ReadsImpersonationAndPluginDetails) {
  std::string path = Write("as/config", R"(
current-context: c
contexts: [{name: c, context: {cluster: k, user: u, namespace: team}}]
clusters: [{name: k, cluster: {server: "https://k/"}}]
users:
- name: u
  user:
    token: t
    as: jane
    as-uid: "1234"
    as-groups: [devs, ops]
    as-user-extra: {scopes.example.com: [read, write]}
    exec:
      apiVersion: client.authentication.k8s.io/v1
      command: plugin
      interactiveMode: Never
      env: null
      installHint: "\e[31mrun\e[0m apt install plugin\a"
)");
  LoadingRules rules;
  rules.ExplicitPath = path;
  auto cfg = ResolveRestConfig(rules, {}, NoCluster());
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->Host, "https://k");
  EXPECT_EQ(cfg->Impersonate.UserName, "jane");
  EXPECT_EQ(cfg->Impersonate.UID, "1234");
  EXPECT_EQ(cfg->Impersonate.Groups, (std::vector<std::string>{"devs", "ops"}));
  ASSERT_EQ(cfg->Impersonate.Extra.size(), 1u);
  EXPECT_EQ(cfg->Impersonate.Extra[0].first, "scopes.example.com");
  EXPECT_EQ(cfg->Impersonate.Extra[0].second, (std::vector<std::string>{"read", "write"}));
  ASSERT_TRUE(cfg->Exec.has_value());
  EXPECT_TRUE(cfg->Exec->Env.empty());
  // Terminal control sequences of the hint never reach the screen.
  EXPECT_EQ(cfg->Exec->InstallHint, "run apt install plugin");
}

TEST_F(KubeconfigTest, FallsBackToTheServiceAccountOnlyWithoutConfiguration) {
  fs::path sa = dir_ / "serviceaccount";
  Write("serviceaccount/token", "sa-token");
  Write("serviceaccount/ca.crt", "ca");
  setenv("KUBERNETES_SERVICE_HOST", "10.96.0.1", 1);
  setenv("KUBERNETES_SERVICE_PORT", "443", 1);
  InClusterEnvironment env{sa.string()};

  auto cfg = ResolveRestConfig(DefaultLoadingRules(), {}, env);
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->Host, "https://10.96.0.1:443");
  EXPECT_EQ(cfg->BearerTokenFile, (sa / "token").string());
  EXPECT_EQ(cfg->TLS.CAFile, (sa / "ca.crt").string());

  // A usable kubeconfig wins over the pod's account.
  setenv("KUBECONFIG", Write("k/config", kSecond).c_str(), 1);
  auto file = ResolveRestConfig(DefaultLoadingRules(), {}, env);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->Host, "https://other.example:6443");

  unsetenv("KUBERNETES_SERVICE_HOST");
  auto outside = InClusterConfig(env);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(
      outside.error().Message(),
      "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must be "
      "defined");
}

TEST_F(KubeconfigTest, ReadsEveryCredentialKind) {
  std::string path = Write("creds/config", R"(
current-context: c
contexts: [{name: c, context: {cluster: k, user: u}}]
clusters:
- name: k
  cluster: {server: "https://k:6443", certificate-authority-data: Q0EtUEVN}
users:
- name: u
  user:
    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
    tokenFile: token.txt
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: ./bin/plugin
      args: [get-token, --cluster=k]
      env: [{name: A, value: "1"}]
      provideClusterInfo: true
      installHint: install it
)");
  Write("creds/token.txt", "tok");
  LoadingRules rules;
  rules.ExplicitPath = path;
  auto cfg = ResolveRestConfig(rules, {}, NoCluster());
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->TLS.CAData, "CA-PEM");
  EXPECT_EQ(cfg->TLS.CertData, "CERT");
  EXPECT_EQ(cfg->TLS.KeyData, "KEY");
  EXPECT_EQ(cfg->BearerTokenFile, (dir_ / "creds/token.txt").string());
  ASSERT_TRUE(cfg->Exec.has_value());
  EXPECT_EQ(cfg->Exec->Command, (dir_ / "creds/bin/plugin").string());
  EXPECT_EQ(cfg->Exec->Args, (std::vector<std::string>{"get-token", "--cluster=k"}));
  EXPECT_EQ(cfg->Exec->Env.at(0), (std::pair<std::string, std::string>{"A", "1"}));
  EXPECT_EQ(cfg->Exec->InteractiveMode, "IfAvailable");  // v1beta1's default
  EXPECT_TRUE(cfg->Exec->ProvideClusterInfo);
  EXPECT_EQ(cfg->Exec->InstallHint, "install it");
}

}  // namespace
}  // namespace tarvex::kube

namespace tarvex::kube {
namespace {

TEST_F(KubeconfigTest, CredentialsAndTLSSettingsAreOnlyReadForAnHTTPSServer) {
  Write("t/ca.crt", "ca");
  struct Case {
    std::string server;
    std::string host;
    bool credentials;
  };
  std::vector<Case> cases = {
      {"https://k:6443/pfx?x=1", "https://k:6443/pfx", true},
      {"http://k:8080", "http://k:8080", false},
      {"k:6443", "http://k:6443", false},  // no scheme: plain HTTP, whatever the CA says
  };
  for (const auto& c : cases) {
    std::string path = Write("t/config",
                             "current-context: c\n"
                             "contexts: [{name: c, context: {cluster: k, user: u}}]\n"
                             "clusters: [{name: k, cluster: {server: \"" +
                                 c.server +
                                 "\", certificate-authority: ca.crt, tls-server-name: api}}]\n"
                                 "users: [{name: u, user: {tokenFile: missing-token, as: jane}}]\n");
    LoadingRules rules;
    rules.ExplicitPath = path;
    auto cfg = ResolveRestConfig(rules, {}, NoCluster());
    if (c.credentials) {
      // The token file is read at once, as kubectl does.
      ASSERT_FALSE(cfg.ok()) << c.server;
      EXPECT_EQ(cfg.error().Message(),
                "open " + (dir_ / "t/missing-token").string() + ": no such file or directory");
      continue;
    }
    ASSERT_TRUE(cfg.ok()) << c.server << ": " << cfg.error().Message();
    EXPECT_EQ(cfg->Host, c.host);
    EXPECT_EQ(cfg->BearerTokenFile, "") << c.server;
    EXPECT_EQ(cfg->TLS.CAFile, "") << c.server;
    EXPECT_EQ(cfg->TLS.ServerName, "") << c.server;
    EXPECT_EQ(cfg->Impersonate.UserName, "jane") << c.server;  // not a credential: sent as kubectl does
  }
}

TEST_F(KubeconfigTest, KubernetesMasterIsTheDefaultServer) {
  ConfigOverrides defaults{"", "http://master:8080"};
  auto none = ResolveRestConfig(DefaultLoadingRules(), defaults, NoCluster());
  ASSERT_TRUE(none.ok()) << none.error().Message();
  EXPECT_EQ(none->Host, "http://master:8080");

  // A cluster without a server takes it; one with a server keeps its own.
  setenv(
      "KUBECONFIG",
      Write("m/config",
            "current-context: c\ncontexts: [{name: c, context: {cluster: k}}, {name: d, context: {cluster: "
            "j}}]\nclusters: [{name: k, cluster: {insecure-skip-tls-verify: true}}, {name: j, cluster: "
            "{server: \"https://j\"}}]\n")
          .c_str(),
      1);
  auto filled = ResolveRestConfig(DefaultLoadingRules(), defaults, NoCluster());
  ASSERT_TRUE(filled.ok()) << filled.error().Message();
  EXPECT_EQ(filled->Host, "http://master:8080");
  auto own = ResolveRestConfig(DefaultLoadingRules(), {"d", "http://master:8080"}, NoCluster());
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->Host, "https://j");

  // Inside a pod, the service account wins over the bare default.
  unsetenv("KUBECONFIG");
  Write("serviceaccount/token", "sa-token");
  setenv("KUBERNETES_SERVICE_HOST", "10.96.0.1", 1);
  setenv("KUBERNETES_SERVICE_PORT", "443", 1);
  auto pod = ResolveRestConfig(DefaultLoadingRules(), defaults, {(dir_ / "serviceaccount").string()});
  ASSERT_TRUE(pod.ok()) << pod.error().Message();
  EXPECT_EQ(pod->Host, "https://10.96.0.1:443");
}

}  // namespace
}  // namespace tarvex::kube
