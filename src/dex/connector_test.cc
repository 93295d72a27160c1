#include "dex/connector.h"

#include <gtest/gtest.h>

#include "encoding/json_writer.h"

namespace tarvex::dex {
namespace {

std::string Compact(const encoding::Node& n) {
  std::string s = encoding::ToJSON(n, {.indent = 0, .escape_html = false});
  s.pop_back();
  return s;
}

const char kEmptyLDAP[] =
    "{\"host\":\"\",\"insecureNoSSL\":false,\"insecureSkipVerify\":false,\"startTLS\":false,\"rootCA\":\"\","
    "\"clientCert\":\"\",\"clientKey\":\"\",\"rootCAData\":null,\"bindDN\":\"\",\"bindPW\":\"\","
    "\"usernamePrompt\":\"\",\"userSearch\":{\"baseDN\":\"\",\"filter\":\"\",\"username\":\"\",\"scope\":"
    "\"\","
    "\"idAttr\":\"\",\"emailAttr\":\"\",\"nameAttr\":\"\",\"preferredUsernameAttr\":\"\",\"emailSuffix\":"
    "\"\"},"
    "\"groupSearch\":{\"baseDN\":\"\",\"filter\":\"\",\"scope\":\"\",\"userAttr\":\"\",\"groupAttr\":\"\","
    "\"userMatchers\":null,\"nameAttr\":\"\"}}";

TEST(ConnectorTest, LDAPWithoutConfigWritesEveryKeyEmpty) {
  auto c = ReadConnectorJSON(R"({"type":"ldap","name":"LDAP","id":"ldap"})");
  ASSERT_TRUE(c.ok()) << c.error().Message();
  EXPECT_EQ(c->Type, "ldap");
  EXPECT_EQ(c->Name, "LDAP");
  EXPECT_EQ(c->ID, "ldap");
  EXPECT_EQ(
      Compact(ToNode(*c)),
      std::string("{\"type\":\"ldap\",\"name\":\"LDAP\",\"id\":\"ldap\",\"config\":") + kEmptyLDAP + "}");
}

TEST(ConnectorTest, ReadsLDAPConfigAndKeepsUnsetKeysEmpty) {
  auto c = ReadConnectorJSON(R"({"type":"ldap","id":"x","extra":1,"config":{
      "host":"ldap.example.com:636","INSECURENOSSL":true,"rootCAData":"aGVs\nbG8=","unknown":[1],
      "userSearch":{"baseDN":"ou=People","username":"uid"},
      "groupSearch":{"userMatchers":[{"userAttr":"uid","groupAttr":"member"}],"nameAttr":null}}})");
  ASSERT_TRUE(c.ok()) << c.error().Message();
  const auto& cfg = c->Config;
  EXPECT_EQ(cfg.Get("host")->AsString(), "ldap.example.com:636");
  EXPECT_TRUE(cfg.Get("insecureNoSSL")->AsBool());
  EXPECT_EQ(cfg.Get("rootCAData")->AsString(), "aGVsbG8=");
  EXPECT_EQ(cfg.Get("userSearch.baseDN")->AsString(), "ou=People");
  EXPECT_EQ(cfg.Get("userSearch.filter")->AsString(), "");
  EXPECT_EQ(cfg.Get("groupSearch.nameAttr")->AsString(), "");
  const auto& matchers = cfg.Get("groupSearch.userMatchers")->Items();
  ASSERT_EQ(matchers.size(), 1u);
  EXPECT_EQ(Compact(matchers[0]), "{\"userAttr\":\"uid\",\"groupAttr\":\"member\"}");
  EXPECT_EQ(cfg.Get("unknown"), nullptr);
  EXPECT_EQ(c->Name, "");
}

TEST(ConnectorTest, RefusesBadInputWithTheStepThatFailed) {
  struct Case {
    std::string json;
    std::string want;
  } cases[] = {
      {R"({"type":"LDAP"})", "unknown connector type \"LDAP\""},
      {R"({"type":"ldap ","config":{}})", "unknown connector type \"ldap \""},
      {R"({"name":"n"})", "unknown connector type \"\""},
      {"null", "unknown connector type \"\""},
      {R"({"type":"ldap","config":[]})",
       "parse connector config: cannot unmarshal array into a record of type ldap.Config"},
      {R"({"type":"ldap","config":{"host":389}})",
       "parse connector config: cannot unmarshal number into field host of type string"},
      {R"({"type":"ldap","config":{"userSearch":"x"}})",
       "parse connector config: cannot unmarshal string into field userSearch of type record"},
      {R"({"type":"ldap","config":{"groupSearch":{"userMatchers":[{"userAttr":1}]}}})",
       "parse connector config: cannot unmarshal number into field groupSearch.userMatchers[0].userAttr of "
       "type "
       "string"},
      {R"({"type":"ldap","config":{"startTLS":"yes"}})",
       "parse connector config: cannot unmarshal string into field startTLS of type bool"},
      {R"({"type":"ldap","config":{"rootCAData":"not base64!"}})",
       "parse connector config: field rootCAData: illegal base64 data at input byte 3"},
      {R"({"type":"github","config":{"orgs":{}}})",
       "parse connector config: cannot unmarshal object into field orgs of type list of records"},
      {R"({"type":7})", "parse connector: cannot unmarshal number into field type of type string"},
      {"[1]", "parse connector: cannot unmarshal array into a connector record"},
      {"{", "parse connector: syntax error at line 1, column 2: unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    auto got = ReadConnectorJSON(c.json);
    ASSERT_FALSE(got.ok()) << c.json;
    EXPECT_EQ(got.error().Message().substr(0, c.want.size()), c.want) << c.json;
  }
}

TEST(ConnectorTest, EveryDexTypeIsReadWithItsOwnRecord) {
  std::vector<std::string> want = {
      "keystone",  "mockCallback",    "mockPassword",    "ldap",      "gitea",
      "github",    "gitlab",          "google",          "oidc",      "oauth",
      "saml",      "authproxy",       "linkedin",        "microsoft", "bitbucket-cloud",
      "openshift", "atlassian-crowd", "samlExperimental"};
  EXPECT_EQ(ConnectorTypes(), want);
  struct Case {
    std::string type;
    std::string config;  // one key set, read back through Get
    std::string path;
  } cases[] = {
      {"keystone", R"({"keystoneHost":"http://ks:5000"})", "keystoneHost"},
      {"mockPassword", R"({"username":"admin"})", "username"},
      {"gitea", R"({"orgs":[{"name":"o","teams":["t"]}]})", "orgs"},
      {"github", R"({"teamNameField":"slug"})", "teamNameField"},
      {"gitlab", R"({"groups":["g"]})", "groups"},
      {"google", R"({"adminEmail":"a@example.com"})", "AdminEmail"},
      {"oidc", R"({"claimMapping":{"email":"mail"}})", "claimMapping.email"},
      {"oauth", R"({"claimMapping":{"groupsKey":"roles"}})", "claimMapping.groupsKey"},
      {"saml", R"({"ssoURL":"https://idp/sso"})", "ssoURL"},
      {"authproxy", R"({"staticGroups":["all"]})", "staticGroups"},
      {"linkedin", R"({"redirectURI":"https://dex/callback"})", "redirectURI"},
      {"microsoft", R"({"tenant":"t"})", "tenant"},
      {"bitbucket-cloud", R"({"teams":["t"]})", "teams"},
      {"openshift", R"({"insecureCA":true})", "insecureCA"},
      {"atlassian-crowd", R"({"usernamePrompt":"Login"})", "usernamePrompt"},
      {"samlExperimental", R"({"groupsDelim":","})", "groupsDelim"},
  };
  for (const auto& c : cases) {
    auto got = ReadConnectorJSON(R"({"type":")" + c.type + R"(","config":)" + c.config + "}");
    ASSERT_TRUE(got.ok()) << c.type << ": " << got.error().Message();
    ASSERT_NE(got->Config.Get(c.path), nullptr) << c.type;
    EXPECT_FALSE(got->Config.Get(c.path)->IsNull()) << c.type;
    // Written back and read again, the record is unchanged.
    auto again = ReadConnector(ToNode(*got));
    ASSERT_TRUE(again.ok()) << c.type;
    EXPECT_EQ(again->Config.Values(), got->Config.Values()) << c.type;
  }
  auto mock = ReadConnectorJSON(R"({"type":"mockCallback","config":{"any":1}})");
  ASSERT_TRUE(mock.ok());
  EXPECT_EQ(Compact(mock->Config.Values()), "{}");
}

TEST(ConnectorTest, OptionalValuesAndMapsKeepNullApartFromEmpty) {
  auto c = ReadConnectorJSON(
      R"({"type":"oidc","config":{"promptType":"","basicAuthUnsupported":false,"scopes":[]}})");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(*c->Config.Get("promptType"), encoding::Node::String(""));
  EXPECT_EQ(*c->Config.Get("basicAuthUnsupported"), encoding::Node::Bool(false));
  EXPECT_EQ(*c->Config.Get("scopes"), encoding::Node::Sequence());
  EXPECT_TRUE(c->Config.Get("rootCAs")->IsNull());
  auto g =
      ReadConnectorJSON(R"({"type":"google","config":{"domainToAdminEmail":{"z.com":"z@z","*":"a@a"}}})");
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(Compact(*g->Config.Get("DomainToAdminEmail")), "{\"*\":\"a@a\",\"z.com\":\"z@z\"}");
}

}  // namespace
}  // namespace tarvex::dex
