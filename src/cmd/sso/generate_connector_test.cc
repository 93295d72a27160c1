#include "cmd/sso/generate_connector.h"

#include <gtest/gtest.h>

#include "cmd/sso/connector_file.h"
#include "cmd/sso/ldap_example.h"
#include "cmd/sso/test_support.h"
#include "encoding/yaml_reader.h"

namespace tarvex::cmd::sso {
namespace {

using testing::RunSSO;
using testing::TempDir;

TEST(GenConnectorTest, PrintsTheLDAPExampleByDefaultAndForLDAP) {
  for (const cli::Args& args :
       {cli::Args{"generate-connector"}, cli::Args{"generate-connector", "-t", "ldap"},
        cli::Args{"generate-connector", "--type=ldap"}}) {
    auto got = RunSSO(args);
    ASSERT_TRUE(got.status.ok()) << got.status.error().Message();
    EXPECT_EQ(got.out, kLDAPConnectorExample);
    EXPECT_EQ(got.err, "");
  }
}

TEST(GenConnectorTest, RefusesTypesWithoutAnExample) {
  auto got = RunSSO({"generate-connector", "-t", "github"});
  ASSERT_FALSE(got.status.ok());
  EXPECT_EQ(got.status.error().Message(),
            "invalid argument \"github\" for \"-t, --type\" flag: type needs to be one of [ldap]");
  EXPECT_EQ(got.out, "");
  got = RunSSO({"generate-connector", "extra"});
  EXPECT_FALSE(got.status.ok());
}

TEST(GenConnectorTest, ExampleIsAWorkingLDAPConnectorFile) {
  std::string_view text = kLDAPConnectorExample;
  EXPECT_EQ(text.substr(0, 4), "---\n");
  EXPECT_EQ(text.back(), '\n');
  TempDir dir;
  auto c = connectorFromFile(dir.Write("connector.yaml", std::string(text)));
  ASSERT_TRUE(c.ok()) << c.error().Message();
  EXPECT_EQ(c->Type, "ldap");
  EXPECT_EQ(c->ID, "ldap");
  EXPECT_EQ(c->Name, "LDAP");
  struct Want {
    std::string path;
    std::string value;
  } wants[] = {
      {"host", "ldap.example.com:636"},
      {"rootCA", "/etc/dex/ldap.ca"},
      {"bindDN", "uid=serviceaccount,cn=users,dc=example,dc=com"},
      {"usernamePrompt", "SSO Username"},
      {"userSearch.baseDN", "cn=users,dc=example,dc=com"},
      {"userSearch.filter", "(objectClass=person)"},
      {"userSearch.username", "uid"},
      {"userSearch.idAttr", "uid"},
      {"userSearch.emailAttr", "mail"},
      {"userSearch.nameAttr", "name"},
      {"groupSearch.filter", "(objectClass=group)"},
      {"groupSearch.nameAttr", "name"},
  };
  for (const auto& w : wants) {
    const auto* v = c->Config.Get(w.path);
    ASSERT_NE(v, nullptr) << w.path;
    EXPECT_EQ(v->AsString(), w.value) << w.path;
  }
  EXPECT_FALSE(c->Config.Get("bindPW")->AsString().empty());
  EXPECT_FALSE(c->Config.Get("groupSearch.baseDN")->AsString().empty());
  const auto& matchers = c->Config.Get("groupSearch.userMatchers")->Items();
  ASSERT_EQ(matchers.size(), 1u);
  EXPECT_EQ(matchers[0].Find("userAttr")->AsString(), "uid");
  EXPECT_EQ(matchers[0].Find("groupAttr")->AsString(), "member");
  // The insecure switches stay off unless the operator uncomments them.
  EXPECT_FALSE(c->Config.Get("insecureNoSSL")->AsBool());
  EXPECT_FALSE(c->Config.Get("insecureSkipVerify")->AsBool());
  EXPECT_FALSE(c->Config.Get("startTLS")->AsBool());
  // Every commented-out setting is there for the operator to enable.
  for (std::string key :
       {"# insecureNoSSL: true", "# insecureSkipVerify: true", "# startTLS: true", "# rootCAData: "}) {
    EXPECT_NE(text.find(key), std::string_view::npos) << key;
  }
}

TEST(GenConnectorTest, ReportsAFailedWrite) {
  std::ostream broken(nullptr);
  std::istringstream in;
  testing::NoClusterFactory f;
  genConnectorOptions opts{{in, broken, broken}, f};
  auto status = opts.Run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(
      status.error().Message().rfind("failed to write the example connector: error writing output: ", 0), 0u);
}

TEST(GenConnectorTest, HelpShowsTheTypeFlag) {
  auto got = RunSSO({"generate-connector", "--help"});
  ASSERT_TRUE(got.status.ok());
  EXPECT_NE(got.out.find("-t, --type connector-type"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("the type of connector (default ldap)"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("  tarvexctl sso generate-connector -t ldap"), std::string::npos) << got.out;
}

}  // namespace
}  // namespace tarvex::cmd::sso
