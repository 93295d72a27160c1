#include "kube/kubeconfig_decode.h"

#include <gtest/gtest.h>

namespace tarvex::kube {
namespace {

std::string Error(const std::string& text) {
  auto cfg = DecodeKubeConfig(text, "/cfg");
  return cfg.ok() ? "" : cfg.error().Message();
}

TEST(DecodeKubeConfig, RefusesWronglyTypedFieldsNamingThemAsGo) {
  struct Case {
    std::string yaml;
    std::string want;
  };
  const std::string prefix = "json: cannot unmarshal ";
  std::vector<Case> cases = {
      {"clusters: [{name: k, cluster: {insecure-skip-tls-verify: \"true\"}}]",
       prefix + "string into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify of type bool"},
      {"clusters: [{name: k, cluster: {insecure-skip-tls-verify: 1}}]",
       prefix + "number into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify of type bool"},
      {"clusters: [{name: k, cluster: {server: 5}}]",
       prefix + "number into Go struct field Cluster.clusters.cluster.server of type string"},
      {"clusters: [{name: k, cluster: {server: yes}}]",
       prefix + "bool into Go struct field Cluster.clusters.cluster.server of type string"},
      {"clusters: [{name: k, cluster: {certificate-authority-data: 5}}]",
       prefix +
           "number into Go struct field Cluster.clusters.cluster.certificate-authority-data of type []uint8"},
      {"clusters: {name: k}",
       prefix + "object into Go struct field Config.clusters of type []v1.NamedCluster"},
      {"clusters: [x]", prefix + "string into Go struct field Config.clusters of type v1.NamedCluster"},
      {"clusters: [{name: k, cluster: 5}]",
       prefix + "number into Go struct field NamedCluster.clusters.cluster of type v1.Cluster"},
      {"users: [{name: u, user: {token: 12345}}]",
       prefix + "number into Go struct field AuthInfo.users.user.token of type string"},
      {"users: [{name: u, user: {as-groups: [1]}}]",
       prefix + "number into Go struct field AuthInfo.users.user.as-groups of type string"},
      {"users: [{name: u, user: {as-user-extra: {a: b}}}]",
       prefix + "string into Go struct field AuthInfo.users.user.as-user-extra of type []string"},
      {"users: [{name: u, user: {auth-provider: {name: oidc, config: {client-id: y}}}}]",
       prefix +
           "bool into Go struct field AuthProviderConfig.users.user.auth-provider.config of type string"},
      {"users: [{name: u, user: {exec: {interactiveMode: 5}}}]",
       prefix + "number into Go struct field ExecConfig.users.user.exec.interactiveMode of type "
                "v1.ExecInteractiveMode"},
      {"users: [{name: u, user: {exec: {env: [{name: 1}]}}}]",
       prefix + "number into Go struct field ExecEnvVar.users.user.exec.env.name of type string"},
      {"current-context: [1]", prefix + "array into Go struct field Config.current-context of type string"},
      {"preferences: {colors: \"x\"}",
       prefix + "string into Go struct field Preferences.preferences.colors of type bool"},
      // Go meets keys in sorted order and reports the first fault.
      {"clusters: [{name: k, cluster: {server: 5, insecure-skip-tls-verify: \"x\"}}]",
       prefix + "string into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify of type bool"},
      {"users: [{name: u, user: {client-key-data: \"%%%\"}}]", "illegal base64 data at input byte 0"},
      {"kind: Pod",
       "no kind \"Pod\" is registered for version \"v1\" in scheme "
       "\"k8s.io/client-go/tools/clientcmd/api/latest/latest.go:50\""},
      {"apiVersion: v2",
       "no kind \"Config\" is registered for version \"v2\" in scheme "
       "\"k8s.io/client-go/tools/clientcmd/api/latest/latest.go:50\""},
      {"kind: 5",
       "couldn't get version/kind; json parse error: json: cannot unmarshal number into Go struct "
       "field .kind of type string"},
      {"[1, 2]",
       "couldn't get version/kind; json parse error: json: cannot unmarshal array into Go value of "
       "type struct { APIVersion string \"json:\\\"apiVersion,omitempty\\\"\"; Kind string "
       "\"json:\\\"kind,omitempty\\\"\" }"},
      // Fine: extensions hold anything, unknown and differently cased keys
      // are ignored, null is an empty value.
      {"extensions: [{name: a, extension: 5}]\nclusters: [{name: k, cluster: {Server: 5, server: ~}}]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.yaml), c.want) << c.yaml;
}

TEST(DecodeKubeConfig, ReadsValuesAsYAML11AndKeepsEntriesWithoutBody) {
  auto cfg = DecodeKubeConfig(R"(
clusters:
- name: yes-cluster
  cluster: {server: "https://first", server: "https://last", insecure-skip-tls-verify: Yes}
- name: on-cluster
  cluster: {insecure-skip-tls-verify: ON}
- name: quoted
  cluster: {server: "5", tls-server-name: "true", certificate-authority: certs/ca.crt}
- name: empty
  cluster: null
users:
- name: nobody
  user: null
- name: u
  user: {token: "12345", as-groups: null, exec: {command: bin/plugin, apiVersion: client.authentication.k8s.io/v1}}
contexts:
- context: {cluster: empty}
)",
                              "/cfg");
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->Clusters.at("yes-cluster").Server, "https://last");  // a repeated key: the last value
  EXPECT_TRUE(cfg->Clusters.at("yes-cluster").InsecureSkipTLSVerify);
  EXPECT_TRUE(cfg->Clusters.at("on-cluster").InsecureSkipTLSVerify);
  EXPECT_EQ(cfg->Clusters.at("quoted").Server, "5");
  EXPECT_EQ(cfg->Clusters.at("quoted").TLSServerName, "true");
  EXPECT_EQ(cfg->Clusters.at("quoted").CertificateAuthority, "/cfg/certs/ca.crt");
  ASSERT_EQ(cfg->Clusters.count("empty"), 1u);
  ASSERT_EQ(cfg->Users.count("nobody"), 1u);
  EXPECT_EQ(cfg->Users.at("nobody").Token, "");
  EXPECT_EQ(cfg->Users.at("u").Token, "12345");
  ASSERT_TRUE(cfg->Users.at("u").Exec.has_value());
  EXPECT_EQ(cfg->Users.at("u").Exec->Command, "/cfg/bin/plugin");
  EXPECT_EQ(cfg->Contexts.at("").Cluster, "empty");  // an entry without a name is named ""
}

}  // namespace
}  // namespace tarvex::kube
