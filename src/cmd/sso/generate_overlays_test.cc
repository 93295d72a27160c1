#include "cmd/sso/generate_overlays.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "cmd/sso/ldap_example.h"
#include "cmd/sso/test_support.h"
#include "dex/config_reader.h"
#include "encoding/yaml_reader.h"
#include "log/logger.h"
#include "support/captured_log.h"

namespace tarvex::cmd::sso {
namespace {

using testing::CycleSource;
using testing::FailingSource;
using testing::Mode;
using testing::ReadAll;
using testing::RunSSO;
using testing::TempDir;
using testing::Tree;

const char kSmallConnector[] =
    "---\n"
    "# test connector\n"
    "type: mockPassword\n"
    "id: mock\n"
    "name: Mock\n"
    "config:\n"
    "  username: admin\n";

class GenOverlaysTest : public ::testing::Test {
 protected:
  std::string root() const { return dir_.Path("out"); }
  std::filesystem::path at(const std::string& rel) const {
    return std::filesystem::path(dir_.Path("out")) / rel;
  }

  cli::Args Args(const std::string& connector, std::vector<std::string> extra = {}) const {
    cli::Args args = {"generate-overlays",
                      "--dex-base",
                      "ha",
                      "--argocd-base",
                      "ha",
                      "--kustomize-root",
                      root(),
                      "--connector-file",
                      connector,
                      "--dex-url",
                      "https://dex.example.com:5556",
                      "--argocd-url",
                      "https://argocd.example.com"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  TempDir dir_;
};

// 0..23 give "a".."x": a secret that a test can predict.
std::shared_ptr<RandomSource> FixedSource() {
  std::vector<uint8_t> bytes;
  for (uint8_t i = 0; i < 24; ++i) bytes.push_back(i);
  return std::make_shared<CycleSource>(bytes);
}

TEST_F(GenOverlaysTest, WritesTheFiveFilesOwnerOnly) {
  auto got = RunSSO(Args(dir_.Write("c.yaml", kSmallConnector)), FixedSource());
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(Tree(root()),
            (std::vector<std::string>{
                "argocd", "argocd/ha-sso", "argocd/ha-sso/config", "argocd/ha-sso/config/oidc.config",
                "argocd/ha-sso/config/policy.csv", "argocd/ha-sso/kustomization.yaml", "dex", "dex/ha-sso",
                "dex/ha-sso/config", "dex/ha-sso/config/config.yaml", "dex/ha-sso/kustomization.yaml"}));
  for (std::string f :
       {"dex/ha-sso/config/config.yaml", "dex/ha-sso/kustomization.yaml", "argocd/ha-sso/config/oidc.config",
        "argocd/ha-sso/config/policy.csv", "argocd/ha-sso/kustomization.yaml"}) {
    EXPECT_EQ(Mode(at(f)), 0600u) << f;
  }
  EXPECT_EQ(ReadAll(at("dex/ha-sso/config/config.yaml")),
            "connectors:\n"
            "- config:\n"
            "    password: \"\"\n"
            "    username: admin\n"
            "  id: mock\n"
            "  name: Mock\n"
            "  type: mockPassword\n"
            "issuer: https://dex.example.com:5556\n"
            "oauth2:\n"
            "  skipApprovalScreen: true\n"
            "staticClients:\n"
            "- id: argocd\n"
            "  idEnv: \"\"\n"
            "  logoURL: \"\"\n"
            "  name: ArgoCD\n"
            "  public: false\n"
            "  redirectURIs:\n"
            "  - https://argocd.example.com/auth/callback\n"
            "  secret: abcdefghijklmnopqrstuvwx\n"
            "  secretEnv: \"\"\n"
            "  trustedPeers: null\n"
            "storage:\n"
            "  config:\n"
            "    inCluster: true\n"
            "    kubeConfigFile: \"\"\n"
            "  type: kubernetes\n"
            "web:\n"
            "  http: 0.0.0.0:8080\n");
  EXPECT_EQ(ReadAll(at("dex/ha-sso/kustomization.yaml")),
            "configMapGenerator:\n"
            "- behavior: create\n"
            "  files:\n"
            "  - config/config.yaml\n"
            "  name: dex\n"
            "namespace: dex\n"
            "resources:\n"
            "- ../ha\n");
  EXPECT_EQ(ReadAll(at("argocd/ha-sso/config/oidc.config")),
            "clientID: argocd\n"
            "clientSecret: abcdefghijklmnopqrstuvwx\n"
            "issuer: https://dex.example.com:5556\n"
            "name: Dex\n"
            "requestedIDTokenClaims:\n"
            "  groups:\n"
            "    essential: true\n");
  EXPECT_EQ(ReadAll(at("argocd/ha-sso/config/policy.csv")), "");
  EXPECT_EQ(ReadAll(at("argocd/ha-sso/kustomization.yaml")),
            "configMapGenerator:\n"
            "- behavior: merge\n"
            "  files:\n"
            "  - config/oidc.config\n"
            "  name: argocd-cm\n"
            "namespace: argocd\n"
            "resources:\n"
            "- ../ha\n");
}

TEST_F(GenOverlaysTest, WritesInOrderAndNeverLogsTheSecret) {
  std::optional<tarvex::testing::CapturedLog> logs(std::in_place, log::Level::Debug, log::Format::Text);
  auto got = RunSSO(Args(dir_.Write("c.yaml", kSmallConnector)), FixedSource());
  std::string text = logs->Text();
  logs.reset();
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  EXPECT_EQ(text.find("abcdefghijklmnopqrstuvwx"), std::string::npos) << text;
  std::vector<std::string> steps = {
      "processing connector file",
      "successfully loaded connector Mock of type mockPassword",
      "generating client secret for ArgoCD",
      "successfully generated client secret for ArgoCD",
      "creating file config.yaml at " + root() + "/dex/ha-sso/config",
      "creating file kustomization.yaml at " + root() + "/dex/ha-sso",
      "creating file oidc.config at " + root() + "/argocd/ha-sso/config",
      "creating file policy.csv at " + root() + "/argocd/ha-sso/config",
      "creating file kustomization.yaml at " + root() + "/argocd/ha-sso",
      "successfully written all output files",
  };
  size_t pos = 0;
  for (const auto& step : steps) {
    size_t found = text.find(step, pos);
    ASSERT_NE(found, std::string::npos) << step << "\n" << text;
    pos = found + step.size();
  }
}

TEST_F(GenOverlaysTest, CopiesTheRBACFileAndAddsItsGenerator) {
  // Bytes a text-mode copy would change: CR LF, no final line feed, a NUL.
  std::string policy("p, role:x, applications, get, */*, allow\r\ng, team, role:x\0tail", 61);
  auto got = RunSSO(Args(dir_.Write("c.yaml", kSmallConnector), {"--rbac-file", dir_.Write("p.csv", policy)}),
                    FixedSource());
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  EXPECT_EQ(ReadAll(at("argocd/ha-sso/config/policy.csv")), policy);
  EXPECT_EQ(ReadAll(at("argocd/ha-sso/kustomization.yaml")),
            "configMapGenerator:\n"
            "- behavior: merge\n"
            "  files:\n"
            "  - config/oidc.config\n"
            "  name: argocd-cm\n"
            "- behavior: merge\n"
            "  files:\n"
            "  - config/policy.csv\n"
            "  name: argocd-rbac-cm\n"
            "namespace: argocd\n"
            "resources:\n"
            "- ../ha\n");
}

// The client secret of oidc.config ("oidc") or config.yaml ("dex"), or a
// note of what was found instead of a text.
std::string SecretIn(const std::string& yaml, const std::string& file) {
  auto doc = encoding::ParseYAML(yaml);
  if (!doc.ok()) return "<" + doc.error().Message() + ">";
  const encoding::Node* secret =
      file == "oidc" ? doc->Find("clientSecret") : doc->Find("staticClients")->Items()[0].Find("secret");
  if (secret == nullptr || secret->kind() != encoding::Node::Kind::String) return "<not a text>";
  return secret->AsString();
}

TEST_F(GenOverlaysTest, SecretIsSharedByDexAndArgoCDAndNewEachRun) {
  std::string connector = dir_.Write("c.yaml", kSmallConnector);
  std::vector<std::string> secrets;
  for (int run = 0; run < 2; ++run) {
    auto got = RunSSO(Args(connector));
    ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
    std::string dex = SecretIn(ReadAll(at("dex/ha-sso/config/config.yaml")), "dex");
    std::string argocd = SecretIn(ReadAll(at("argocd/ha-sso/config/oidc.config")), "oidc");
    EXPECT_EQ(dex, argocd);
    EXPECT_EQ(dex.size(), 24u);
    secrets.push_back(dex);
  }
  EXPECT_NE(secrets[0], secrets[1]);
}

TEST_F(GenOverlaysTest, SecretThatLooksLikeANumberStaysAText) {
  // Bytes 52..61 are the digits: a secret that a YAML reader would take for
  // an integer unless it is quoted.
  auto got =
      RunSSO(Args(dir_.Write("c.yaml", kSmallConnector)),
             std::make_shared<CycleSource>(std::vector<uint8_t>{52, 53, 54, 55, 56, 57, 58, 59, 60, 61}));
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  std::string oidc = ReadAll(at("argocd/ha-sso/config/oidc.config"));
  EXPECT_NE(oidc.find("clientSecret: \"012345678901234567890123\"\n"), std::string::npos) << oidc;
  EXPECT_EQ(SecretIn(oidc, "oidc"), "012345678901234567890123");
  EXPECT_EQ(SecretIn(ReadAll(at("dex/ha-sso/config/config.yaml")), "dex"), "012345678901234567890123");
}

TEST_F(GenOverlaysTest, ListenerFollowsDexUseHTTPSAndURLsAreKeptAsGiven) {
  cli::Args args = Args(dir_.Write("c.yaml", kSmallConnector), {"--dex-use-https"});
  // A trailing "/" stays: the redirect URI then has "//auth/callback".
  args[12] = "https://argocd.example.com/";
  auto got = RunSSO(args, FixedSource());
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  auto doc = encoding::ParseYAML(ReadAll(at("dex/ha-sso/config/config.yaml")));
  ASSERT_TRUE(doc.ok());
  auto config = dex::ReadConfig(*doc);
  ASSERT_TRUE(config.ok()) << config.error().Message();
  EXPECT_EQ(config->Web.HTTP, "");
  EXPECT_EQ(config->Web.HTTPS, "0.0.0.0:5556");
  EXPECT_EQ(config->Web.TLSCert, "/etc/dex/tls/tls.crt");
  EXPECT_EQ(config->Web.TLSKey, "/etc/dex/tls/tls.key");
  EXPECT_EQ(config->StaticClients[0].RedirectURIs,
            std::vector<std::string>{"https://argocd.example.com//auth/callback"});
  EXPECT_TRUE(config->Validate().empty());
  EXPECT_EQ(doc->Find("web")->Entries().size(), 3u);
}

TEST_F(GenOverlaysTest, GeneratedDexConfigurationIsValidAndKeepsTheConnector) {
  auto got = RunSSO(Args(dir_.Write("c.yaml", std::string(kLDAPConnectorExample))));
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  auto doc = encoding::ParseYAML(ReadAll(at("dex/ha-sso/config/config.yaml")));
  ASSERT_TRUE(doc.ok());
  auto config = dex::ReadConfig(*doc);
  ASSERT_TRUE(config.ok()) << config.error().Message();
  EXPECT_TRUE(config->Validate().empty());
  ASSERT_EQ(config->StaticConnectors.size(), 1u);
  const auto& c = config->StaticConnectors[0];
  EXPECT_EQ(c.Type, "ldap");
  EXPECT_EQ(c.Config.Get("userSearch.filter")->AsString(), "(objectClass=person)");
  // Every LDAP key is written, set or not.
  EXPECT_TRUE(c.Config.Get("rootCAData")->IsNull());
  EXPECT_EQ(c.Config.Get("groupSearch.scope")->AsString(), "");
}

TEST_F(GenOverlaysTest, BadInputsEndTheCommandAndWriteNothing) {
  std::string good = dir_.Write("c.yaml", kSmallConnector);
  std::string missing = dir_.Path("missing.csv");
  std::string unknown = dir_.Write("unknown.yaml", "type: LDAP\nid: x\n");
  std::string broken = dir_.Write("broken.yaml", "type: ldap\nconfig: [\n");
  std::string wrong_shape = dir_.Write("shape.yaml", "type: ldap\nconfig:\n- host\n");
  std::string self_alias = dir_.Write("self.yaml", "type: ldap\nconfig: &c\n  host: h\n  self: *c\n");
  std::string open_quote = dir_.Write("quote.yaml", "type: ldap\nname: \"LDAP\nid: x\nconfig:\n  host: h\n");
  std::string laughs = "type: ldap\nconfig:\n  a: &a [x,x,x,x,x,x,x,x,x]\n";
  for (char c = 'b'; c <= 'i'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    laughs += std::string("  ") + c + ": &" + c + " [*" + prev + ",*" + prev + ",*" + prev + ",*" + prev +
              ",*" + prev + ",*" + prev + ",*" + prev + ",*" + prev + ",*" + prev + "]\n";
  }
  std::string many_aliases = dir_.Write("laughs.yaml", laughs);
  std::string no_file = dir_.Path("nope.yaml");
  std::filesystem::create_directories(dir_.Path("policy-dir"));
  std::string policy_dir = dir_.Path("policy-dir");
  struct Case {
    cli::Args args;
    std::shared_ptr<RandomSource> random;
    std::string want;
  } cases[] = {
      {Args(unknown), nullptr,
       "failed to create connector: could not unmarshall the connector file: unknown connector type "
       "\"LDAP\""},
      {Args(wrong_shape), nullptr,
       "failed to create connector: could not unmarshall the connector file: parse connector config: cannot "
       "unmarshal array into a record of type ldap.Config"},
      {Args(broken), nullptr,
       "failed to create connector: could not unmarshall the connector file: yaml: line "},
      {Args(self_alias), nullptr,
       "failed to create connector: could not unmarshall the connector file: yaml: line 4: anchor 'c' value "
       "contains itself"},
      {Args(open_quote), nullptr,
       "failed to create connector: could not unmarshall the connector file: yaml: line 2: found unexpected "
       "end "
       "of stream"},
      {Args(many_aliases), nullptr,
       "failed to create connector: could not unmarshall the connector file: yaml: document contains "
       "excessive "
       "aliasing"},
      {Args(no_file), nullptr,
       "failed to create connector: failed to read from file " + no_file + ": open " + no_file +
           ": no such file or directory"},
      {Args(good, {"--rbac-file", missing}), nullptr, "stat " + missing + ": no such file or directory"},
      {Args(good, {"--rbac-file", policy_dir}), nullptr,
       "failed to read the RBAC file " + policy_dir + ": read " + policy_dir + ": is a directory"},
      {Args(good), std::make_shared<FailingSource>(),
       "failed to generate a random client secret for ArgoCD: failed to generate a random integer: "
       "getrandom: "
       "function not implemented"},
  };
  for (const auto& c : cases) {
    auto got = RunSSO(c.args, c.random);
    ASSERT_FALSE(got.status.ok()) << c.want;
    EXPECT_EQ(got.status.error().Message().substr(0, c.want.size()), c.want);
    EXPECT_FALSE(std::filesystem::exists(root())) << c.want;
    EXPECT_EQ(got.out, "");
  }
}

// Dex and Argo CD refuse an issuer without scheme or host only once
// deployed; the command refuses it before writing anything.
TEST_F(GenOverlaysTest, URLFlagsNeedASchemeAndAHost) {
  std::string connector = dir_.Write("c.yaml", kSmallConnector);
  struct Case {
    std::string flag;
    std::string value;
    bool ok;
  } cases[] = {
      {"--dex-url", "dex.example.com", false},
      {"--dex-url", "dex.example.com:5556", false},
      {"--dex-url", "localhost:5556/dex", false},
      {"--dex-url", "https://", false},
      {"--dex-url", "https:///dex", false},
      {"--dex-url", "https://:5556", false},
      {"--dex-url", "https://dex.example.com:port", false},
      {"--dex-url", "ftp://dex.example.com", false},
      {"--dex-url", "https://dex .example.com", false},
      {"--argocd-url", "argocd.example.com", false},
      {"--argocd-url", "//argocd.example.com", false},
      {"--dex-url", "http://dex:5556/dex", true},
      {"--dex-url", "HTTPS://[::1]:5556", true},
      {"--argocd-url", "https://argocd.example.com/", true},
      {"--argocd-url", "https://user@argocd.example.com:8443", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root());
    auto got = RunSSO(Args(connector, {c.flag, c.value}), FixedSource());
    if (c.ok) {
      EXPECT_TRUE(got.status.ok()) << c.flag << " " << c.value << ": " << got.status.error().Message();
      continue;
    }
    ASSERT_FALSE(got.status.ok()) << c.flag << " " << c.value;
    EXPECT_EQ(got.status.error().Message(),
              "invalid value \"" + c.value + "\" for " + c.flag + ": not an http or https URL with a host");
    EXPECT_FALSE(std::filesystem::exists(root())) << c.value;
  }
}

TEST_F(GenOverlaysTest, WriteFailureWritesNoFileAtAll) {
  std::filesystem::create_directories(at("argocd"));
  dir_.Write("out/argocd/ha-sso", "a file where the overlay directory should be");
  auto got = RunSSO(Args(dir_.Write("c.yaml", kSmallConnector)), FixedSource());
  ASSERT_FALSE(got.status.ok());
  std::string overlay = root() + "/argocd/ha-sso";
  EXPECT_EQ(got.status.error().Message(), "failed to create file " + overlay +
                                              "/config/oidc.config: failed to ensure path " + overlay +
                                              "/config for oidc.config: failed to create path " + overlay +
                                              "/config: mkdir " + overlay + ": not a directory");
  // The Dex files before it were only staged, and are gone with the failure.
  EXPECT_EQ(Tree(root()),
            (std::vector<std::string>{"argocd", "argocd/ha-sso", "dex", "dex/ha-sso", "dex/ha-sso/config"}));
}

TEST_F(GenOverlaysTest, FailureOnTheSecondFileLeavesTheFirstWithItsOldSecret) {
  std::string connector = dir_.Write("c.yaml", kSmallConnector);
  ASSERT_TRUE(RunSSO(Args(connector), FixedSource()).status.ok());
  std::string old_config = ReadAll(at("dex/ha-sso/config/config.yaml"));
  std::string old_oidc = ReadAll(at("argocd/ha-sso/config/oidc.config"));
  std::filesystem::remove(at("dex/ha-sso/kustomization.yaml"));
  std::filesystem::create_directories(at("dex/ha-sso/kustomization.yaml"));
  auto before = Tree(root());

  auto got = RunSSO(Args(connector));  // a new random secret
  ASSERT_FALSE(got.status.ok());
  std::string second = root() + "/dex/ha-sso/kustomization.yaml";
  EXPECT_EQ(got.status.error().Message(), "failed to create file " + second + ": failed to write file " +
                                              second + ": open " + second + ": is a directory");
  EXPECT_EQ(ReadAll(at("dex/ha-sso/config/config.yaml")), old_config);
  EXPECT_EQ(ReadAll(at("argocd/ha-sso/config/oidc.config")), old_oidc);
  EXPECT_EQ(Tree(root()), before);  // no temporary file left behind
}

TEST_F(GenOverlaysTest, APlantedSymlinkIsReplacedNotFollowed) {
  std::string connector = dir_.Write("c.yaml", kSmallConnector);
  std::string victim = dir_.Write("victim", "precious\n");
  ::chmod(victim.c_str(), 0644);
  std::filesystem::create_directories(at("dex/ha-sso/config"));
  std::filesystem::create_symlink(victim, at("dex/ha-sso/config/config.yaml"));

  auto got = RunSSO(Args(connector), FixedSource());
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  EXPECT_EQ(ReadAll(victim), "precious\n");
  EXPECT_EQ(Mode(victim), 0644u);
  EXPECT_FALSE(std::filesystem::is_symlink(at("dex/ha-sso/config/config.yaml")));
  EXPECT_EQ(Mode(at("dex/ha-sso/config/config.yaml")), 0600u);
  EXPECT_NE(ReadAll(at("dex/ha-sso/config/config.yaml")).find("abcdefghijklmnopqrstuvwx"), std::string::npos);
}

TEST_F(GenOverlaysTest, RequiredFlagsAreChecked) {
  auto got = RunSSO({"generate-overlays", "--dex-base", "ha"});
  ASSERT_FALSE(got.status.ok());
  std::string text = got.status.error().Message();
  EXPECT_EQ(text.rfind("required flag(s) ", 0), 0u) << text;
  for (std::string name : {"argocd-base", "argocd-url", "connector-file", "dex-url", "kustomize-root"}) {
    EXPECT_NE(text.find("\"" + name + "\""), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("\"dex-base\""), std::string::npos) << text;
  EXPECT_EQ(text.find("rbac-file"), std::string::npos) << text;
}

TEST_F(GenOverlaysTest, HelpListsEveryFlagWithItsText) {
  auto got = RunSSO({"generate-overlays", "--help"});
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  for (std::string line : {
           "--argocd-base string      ArgoCD kustomize base directory to use\n",
           "--argocd-url string       The externally accessible URL for ArgoCD (must include port if not "
           "standard for protocol)\n",
           "--connector-file string   Path to the Dex Connector's configuration file\n",
           "--dex-base string         Dex base kustomization to use\n",
           "--dex-url string          The externally accessible URL for Dex\n",
           "--dex-use-https           Optionally use https for Dex\n",
           "--kustomize-root string   Kustomize root directory\n",
           "--rbac-file string        Optional file to load the RBAC config for ArgoCD from (Overwrites "
           "policy.csv in the argocd-rbac-cm ConfigMap)\n",
       }) {
    EXPECT_NE(got.out.find("      " + line), std::string::npos) << line << got.out;
  }
  EXPECT_NE(got.out.find("Generate Kustomize overlays for the Plinthor's SSO deployment\n"),
            std::string::npos);
  EXPECT_NE(
      got.out.find("\nGenerate the overlays for a HA deployment of both ArgoCD and Dex, loading RBAC from "
                   "a file\n\n  tarvexctl sso generate-overlays --argocd-base ha --dex-base ha "),
      std::string::npos)
      << got.out;
}

TEST_F(GenOverlaysTest, PathsAreCleaned) {
  cli::Args args = Args(dir_.Write("c.yaml", kSmallConnector));
  args[6] = root() + "//./";
  auto got = RunSSO(args, FixedSource());
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
  EXPECT_TRUE(std::filesystem::exists(at("dex/ha-sso/config/config.yaml")));
}

// kubectl's built-in Kustomize builds both overlays over small bases and
// carries the generated files into the ConfigMaps.
TEST_F(GenOverlaysTest, KustomizeBuildsBothOverlays) {
  if (std::system("kubectl version --client >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "kubectl is not installed";
  }
  dir_.Write("out/dex/ha/kustomization.yaml", "resources:\n- deployment.yaml\n");
  dir_.Write("out/dex/ha/deployment.yaml",
             "apiVersion: apps/v1\n"
             "kind: Deployment\n"
             "metadata:\n"
             "  name: dex\n"
             "spec:\n"
             "  selector:\n"
             "    matchLabels: {app: dex}\n"
             "  template:\n"
             "    metadata:\n"
             "      labels: {app: dex}\n"
             "    spec:\n"
             "      containers:\n"
             "      - name: dex\n"
             "        image: dex:latest\n"
             "        volumeMounts:\n"
             "        - {name: config, mountPath: /etc/dex/cfg}\n"
             "      volumes:\n"
             "      - name: config\n"
             "        configMap:\n"
             "          name: dex\n");
  dir_.Write("out/argocd/ha/kustomization.yaml", "resources:\n- argocd-cm.yaml\n- argocd-rbac-cm.yaml\n");
  dir_.Write("out/argocd/ha/argocd-cm.yaml",
             "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: argocd-cm\n"
             "data:\n  url: https://argocd.example.com\n");
  dir_.Write("out/argocd/ha/argocd-rbac-cm.yaml",
             "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: argocd-rbac-cm\n"
             "data:\n  policy.default: role:readonly\n");
  std::string policy = "p, role:x, applications, get, */*, allow\ng, team, role:x\n";
  auto got = RunSSO(Args(dir_.Write("c.yaml", std::string(kLDAPConnectorExample)),
                         {"--rbac-file", dir_.Write("p.csv", policy)}),
                    FixedSource());
  ASSERT_TRUE(got.status.ok()) << got.status.error().Message();

  // The text at a path of keys, "" where any is missing.
  auto text_at = [](const encoding::Node& doc, std::initializer_list<std::string> path) -> std::string {
    const encoding::Node* n = &doc;
    for (const auto& key : path) {
      if (n->kind() != encoding::Node::Kind::Mapping || (n = n->Find(key)) == nullptr) return "";
    }
    return n->kind() == encoding::Node::Kind::String ? n->AsString() : "";
  };
  auto build = [&](const std::string& overlay) {
    std::string out = dir_.Path(overlay + ".built.yaml");
    std::string cmd = "kubectl kustomize " + at(overlay + "/ha-sso").string() + " > " + out + " 2>&1";
    int rc = std::system(cmd.c_str());
    std::string text = ReadAll(out);
    EXPECT_EQ(rc, 0) << text;
    return rc == 0 ? text : std::string();
  };

  std::string dex = build("dex");
  std::string config = ReadAll(at("dex/ha-sso/config/config.yaml"));
  // The ConfigMap carries config.yaml, and the Deployment mounts it under
  // its generated name.
  auto docs = [](const std::string& text) {
    std::vector<encoding::Node> out;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\n---\n", start);
      std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      auto doc = encoding::ParseYAML(part);
      if (doc.ok()) out.push_back(*doc);
      if (end == std::string::npos) break;
      start = end + 5;
    }
    return out;
  };
  std::string cm_name;
  bool mounted = false;
  for (const auto& doc : docs(dex)) {
    if (text_at(doc, {"kind"}) == "ConfigMap") {
      cm_name = text_at(doc, {"metadata", "name"});
      EXPECT_EQ(text_at(doc, {"metadata", "namespace"}), "dex");
      EXPECT_EQ(text_at(doc, {"data", "config.yaml"}), config);
      auto parsed = encoding::ParseYAML(config);
      ASSERT_TRUE(parsed.ok());
      auto dex_config = dex::ReadConfig(*parsed);
      ASSERT_TRUE(dex_config.ok());
      EXPECT_TRUE(dex_config->Validate().empty());
    }
  }
  ASSERT_EQ(cm_name.rfind("dex-", 0), 0u) << dex;
  for (const auto& doc : docs(dex)) {
    if (text_at(doc, {"kind"}) != "Deployment") continue;
    EXPECT_EQ(text_at(doc, {"metadata", "namespace"}), "dex");
    const auto* volumes = doc.Find("spec")->Find("template")->Find("spec")->Find("volumes");
    ASSERT_NE(volumes, nullptr) << dex;
    mounted = text_at(volumes->Items()[0], {"configMap", "name"}) == cm_name;
  }
  EXPECT_TRUE(mounted) << dex;

  std::string argocd = build("argocd");
  bool saw_cm = false, saw_rbac = false;
  for (const auto& doc : docs(argocd)) {
    std::string name = text_at(doc, {"metadata", "name"});
    EXPECT_EQ(text_at(doc, {"metadata", "namespace"}), "argocd") << name;
    if (name == "argocd-cm") {
      saw_cm = true;
      EXPECT_EQ(text_at(doc, {"data", "oidc.config"}), ReadAll(at("argocd/ha-sso/config/oidc.config")));
      EXPECT_EQ(text_at(doc, {"data", "url"}), "https://argocd.example.com");
    } else if (name == "argocd-rbac-cm") {
      saw_rbac = true;
      EXPECT_EQ(text_at(doc, {"data", "policy.csv"}), policy);
      EXPECT_EQ(text_at(doc, {"data", "policy.default"}), "role:readonly");
    }
  }
  EXPECT_TRUE(saw_cm) << argocd;
  EXPECT_TRUE(saw_rbac) << argocd;
}

}  // namespace
}  // namespace tarvex::cmd::sso
