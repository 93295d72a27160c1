#include "dex/config.h"

#include <gtest/gtest.h>

#include "encoding/json_writer.h"

namespace tarvex::dex {
namespace {

std::vector<std::string> Texts(const util::ErrorList& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.Message());
  return out;
}

TEST(ConfigTest, ValidateReportsEveryProblemInOrder) {
  Config c;
  c.Web.HTTPS = "0.0.0.0:5556";
  EXPECT_EQ(
      Texts(c.Validate()),
      (std::vector<std::string>{"no issuer specified in config file", "no storage supplied in config file",
                                "no cert specified for https", "no private key specified for https"}));
  c.Web.TLSCert = "/tls.crt";
  EXPECT_EQ(Texts(c.Validate()), (std::vector<std::string>{"no issuer specified in config file",
                                                           "no storage supplied in config file",
                                                           "no private key specified for https"}));
}

TEST(ConfigTest, ValidateAcceptsUsableConfigurations) {
  Config https;
  https.Issuer = "https://dex.example.com";
  https.Storage = {"kubernetes", KubernetesConfig{true, ""}};
  https.Web = {"", "0.0.0.0:5556", "/etc/dex/tls/tls.crt", "/etc/dex/tls/tls.key"};
  EXPECT_TRUE(https.Validate().empty());
  Config http = https;
  http.Web = {"0.0.0.0:8080", "", "", ""};
  EXPECT_TRUE(http.Validate().empty());
}

TEST(ConfigTest, WritesDexKeys) {
  Config c;
  c.Issuer = "https://dex.example.com";
  c.Storage = {"kubernetes", KubernetesConfig{true, ""}};
  c.Web.HTTP = "0.0.0.0:8080";
  c.OAuth2.SkipApprovalScreen = true;
  StaticClient client;
  client.ID = "argocd";
  client.Secret = "s3cret";
  client.RedirectURIs = {"https://argocd.example.com/auth/callback"};
  client.Name = "ArgoCD";
  c.StaticClients.push_back(client);
  EXPECT_EQ(
      encoding::ToJSON(ToNode(c), {.indent = 0}),
      "{\"issuer\":\"https://"
      "dex.example.com\",\"storage\":{\"type\":\"kubernetes\",\"config\":{\"inCluster\":"
      "true,\"kubeConfigFile\":\"\"}},\"web\":{\"http\":\"0.0.0.0:8080\"},\"oauth2\":{\"skipApprovalScreen\":"
      "true},\"connectors\":null,\"staticClients\":[{\"id\":\"argocd\",\"idEnv\":\"\",\"secret\":\"s3cret\","
      "\"secretEnv\":\"\",\"redirectURIs\":[\"https://argocd.example.com/auth/callback\"],\"trustedPeers\":"
      "null,\"public\":false,\"name\":\"ArgoCD\",\"logoURL\":\"\"}]}\n");
  Config empty;
  EXPECT_EQ(encoding::ToJSON(ToNode(empty.Storage), {.indent = 0}), "{\"type\":\"\",\"config\":null}\n");
  EXPECT_EQ(encoding::ToJSON(ToNode(empty.Web), {.indent = 0}), "{}\n");
}

}  // namespace
}  // namespace tarvex::dex
