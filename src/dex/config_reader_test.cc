#include "dex/config_reader.h"

#include <gtest/gtest.h>

#include "encoding/json_reader.h"

namespace tarvex::dex {
namespace {

TEST(ConfigReaderTest, ReadsBackWhatIsWritten) {
  Config c;
  c.Issuer = "https://dex.example.com:5556";
  c.Storage = {"kubernetes", KubernetesConfig{true, ""}};
  c.Web = {"", "0.0.0.0:5556", "/etc/dex/tls/tls.crt", "/etc/dex/tls/tls.key"};
  c.OAuth2.SkipApprovalScreen = true;
  auto connector =
      ReadConnectorJSON(R"({"type":"ldap","id":"ldap","name":"LDAP","config":{"host":"h:636"}})");
  ASSERT_TRUE(connector.ok());
  c.StaticConnectors.push_back(*connector);
  StaticClient client;
  client.ID = "argocd";
  client.Secret = "s";
  client.RedirectURIs = {"https://argocd/auth/callback"};
  c.StaticClients.push_back(client);

  auto back = ReadConfig(ToNode(c));
  ASSERT_TRUE(back.ok()) << back.error().Message();
  EXPECT_EQ(ToNode(*back), ToNode(c));
  EXPECT_TRUE(back->Validate().empty());
}

TEST(ConfigReaderTest, AbsentStorageConfigStaysAbsent) {
  auto doc = encoding::ParseJSON(R"({"Issuer":"x","storage":{"type":"memory","config":null}})");
  ASSERT_TRUE(doc.ok());
  auto c = ReadConfig(*doc);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->Issuer, "x");
  EXPECT_FALSE(c->Storage.Config.has_value());
  ASSERT_EQ(c->Validate().size(), 1u);
  EXPECT_EQ(c->Validate()[0].Message(), "no storage supplied in config file");
}

TEST(ConfigReaderTest, RefusesValuesOfTheWrongKind) {
  struct Case {
    std::string json;
    std::string want;
  } cases[] = {
      {R"({"issuer":1})", "cannot unmarshal number into field issuer of type string"},
      {R"({"web":[]})", "cannot unmarshal array into field web of type record"},
      {R"({"staticClients":[{"redirectURIs":"x"}]})",
       "cannot unmarshal string into field staticClients[0].redirectURIs of type list of strings"},
      {R"({"connectors":[{"type":"nope"}]})", "unknown connector type \"nope\""},
  };
  for (const auto& c : cases) {
    auto doc = encoding::ParseJSON(c.json);
    ASSERT_TRUE(doc.ok());
    auto got = ReadConfig(*doc);
    ASSERT_FALSE(got.ok()) << c.json;
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace tarvex::dex
