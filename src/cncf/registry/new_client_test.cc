#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <iostream>
#include <sstream>

#include "cncf/registry/client.h"
#include "log/logger.h"
#include "support/kube_cluster.h"
#include "util/base64.h"

namespace tarvex::cncf::registry {
namespace {

class NewClientTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SeedNamespaces() {
    ASSERT_TRUE(
        server_
            .Seed(boost::json::parse(R"([{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex"}},
                      {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex-infra"}}])"))
            .ok());
  }
  void SeedSecret(const std::string& ns, const std::string& name,
                  const std::map<std::string, std::string>& data) {
    boost::json::object values;
    for (const auto& [k, v] : data) values[k] = util::Base64Encode(v);
    boost::json::object secret{{"apiVersion", "v1"}, {"kind", "Secret"}, {"data", values}};
    secret["metadata"] = boost::json::object{{"name", name}, {"namespace", ns}};
    ASSERT_TRUE(server_.Seed(secret).ok());
  }
};

TEST_F(NewClientTest, AddressFollowsTheClusterConfiguration) {
  struct Case {
    const char* name;
    std::optional<std::map<std::string, std::string>> config;  // nullopt: no secret at all
    std::string url;
  } cases[] = {
      {"no configuration secret", std::nullopt, "localhost:30071"},
      {"neither key", std::map<std::string, std::string>{{"OTHER", "x"}}, "localhost:30071"},
      {"node port only", std::map<std::string, std::string>{{"REGISTRY_NODEPORT", "30500\n"}},
       "localhost:30500"},
      {"host name wins over the node port",
       std::map<std::string, std::string>{{"REGISTRY_FQDN", " registry.example.com\n"},
                                          {"REGISTRY_NODEPORT", "30500"}},
       "registry.example.com:443"},
  };
  SeedNamespaces();
  SeedSecret("tarvex", "docker-registry-credentials", {{"username", "u"}, {"password", "p"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)server_.DeleteObject("v1", "Secret", "tarvex-infra", "service-cluster-configurations");
    if (c.config) SeedSecret("tarvex-infra", "service-cluster-configurations", *c.config);
    auto client = NewClient(*connection_);
    ASSERT_TRUE(client.ok()) << client.error().Message();
    EXPECT_EQ((*client)->RegistryURL(), c.url);
  }
}

TEST_F(NewClientTest, LogsEachAddressStepButNeverTheCredentials) {
  const std::string password = "Pa55-for-the-registry";
  SeedNamespaces();
  SeedSecret("tarvex", "docker-registry-credentials", {{"username", "operator"}, {"password", password}});
  std::ostringstream logged;
  log::SetOutput(logged, false);
  log::SetLevel(log::Level::Debug);
  auto client = NewClient(*connection_);
  log::SetLevel(log::Level::Error);
  log::SetOutput(std::cerr, false);
  ASSERT_TRUE(client.ok()) << client.error().Message();
  const std::string text = logged.str();
  for (const char* step : {"hostname not found in cluster configuration, defaulting to localhost",
                           "port not found in cluster configuration, defaulting to 30071",
                           "registry client configuration: localhost:30071",
                           "created registry client for hostname: localhost:30071"}) {
    EXPECT_NE(text.find(step), std::string::npos) << step << " not in:\n" << text;
  }
  for (const std::string& secret :
       {password, util::Base64Encode(password), util::Base64Encode("operator:" + password)})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

TEST_F(NewClientTest, OnlyMissingCredentialsStopIt) {
  SeedNamespaces();
  SeedSecret("tarvex", "docker-registry-credentials", {{"username", "u"}});
  auto client = NewClient(*connection_);
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.error().Message(),
            "could not get credentials for docker registry: expected key \"password\" not found in secret "
            "\"docker-registry-credentials\"");
}

}  // namespace
}  // namespace tarvex::cncf::registry
