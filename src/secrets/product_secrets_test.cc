#include "secrets/product_secrets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <sstream>

#include "kube/client.h"
#include "log/logger.h"
#include "support/captured_log.h"
#include "support/kube_cluster.h"
#include "util/base64.h"

namespace tarvex::secrets {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Captures log entries of info level and above, in the JSON layout.
class CapturedLog : public tarvex::testing::CapturedLog {
 public:
  CapturedLog() : tarvex::testing::CapturedLog(log::Level::Info) {}
};

// A record with the fields that fill sets.
template <class T, class F>
T Make(F fill) {
  T t{};
  fill(t);
  return t;
}

TEST(ParseS3ExternalObjectSecret, PresentKeysSetTheirFieldsEvenWhenEmpty) {
  struct Case {
    std::map<std::string, std::string> data;
    apis::S3 want;
    std::string logged;  // "" when nothing is logged
  };
  const Case cases[] = {
      {{{"PORT", "9000"}, {"REGION", ""}},
       Make<apis::S3>([](auto& s) {
         s.Region = "";
         s.Port = 9000;
       }),
       ""},
      {{{"PORT", "+9000"}}, Make<apis::S3>([](auto& s) { s.Port = 9000; }), ""},
      {{{"PORT", "abc"}, {"FQDN", "minio.local"}},
       Make<apis::S3>([](auto& s) { s.Endpoint = "minio.local"; }),
       "cannot parse port abc"},
      {{{"PORT", "4294967296"}}, {}, "cannot parse port 4294967296"},
      {{{"PORT", " 80"}}, {}, "cannot parse port  80"},
      {{{"ACCESSKEY", "ak"}, {"SECRETKEY", "sk"}},
       Make<apis::S3>([](auto& s) {
         s.AccessKey = "ak";
         s.SecretKey = "sk";
       }),
       ""},
      {{}, {}, ""},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    EXPECT_EQ(parseS3ExternalObjectSecret(c.data), c.want);
    if (c.logged.empty()) {
      EXPECT_EQ(log.Text(), "");
    } else {
      EXPECT_THAT(log.Text(), HasSubstr("\"msg\":\"" + c.logged + "\"")) << c.logged;
    }
  }
}

TEST(ParseAzureExternalObjectSecret, ManagedIdentityTakesOnlyTheBooleanSpellings) {
  struct Case {
    std::optional<std::string> managed;
    bool want;
    bool logged;
  };
  const Case cases[] = {
      {"True", true, false}, {"1", true, false},   {"t", true, false},    {"FALSE", false, false},
      {"0", false, false},   {"yes", false, true}, {"tRue", false, true}, {std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> data{{"ACCOUNTNAME", "acct"}, {"BUCKET", "b"}};
    if (c.managed) data["USE_MANAGED_IDENTITY"] = *c.managed;
    CapturedLog log;
    apis::Azure azure = parseAzureExternalObjectSecret(data);
    EXPECT_EQ(azure.UseManagedIdentity, c.want) << c.managed.value_or("(absent)");
    EXPECT_EQ(azure.AccountName, "acct");
    EXPECT_EQ(azure.BucketName, "b");
    EXPECT_EQ(azure.AccountKey, "");
    EXPECT_EQ(log.Text().find("cannot parse managed identity value: " + c.managed.value_or("")) !=
                  std::string::npos,
              c.logged)
        << c.managed.value_or("(absent)") << log.Text();
  }
}

class ProductSecretsTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_
                    .Seed(boost::json::parse(R"({"apiVersion":"v1","kind":"Namespace",
        "metadata":{"name":"tarvex"}})"))
                    .ok());
  }
  void SeedSecret(const std::string& name, const std::map<std::string, std::string>& data) {
    boost::json::object encoded;
    for (const auto& [k, v] : data) encoded[k] = util::Base64Encode(v);
    boost::json::object secret{{"apiVersion", "v1"},
                               {"kind", "Secret"},
                               {"metadata", {{"name", name}, {"namespace", "tarvex"}}},
                               {"data", encoded}};
    ASSERT_TRUE(server_.Seed(secret).ok());
  }
  const kube::TypedClient& Client() const { return connection_->RESTClient(); }
};

TEST_F(ProductSecretsTest, StorageSecretTypeChoosesTheRecordInAnyCase) {
  SeedSecret("tandrel-external-storage-secret",
             {{"STORAGE_TYPE", "S3"}, {"ACCESSKEY", "ak"}, {"SECRETKEY", "sk"}, {"PORT", "9000"}});
  SeedSecret("bq-external-storage-secret",
             {{"STORAGE_TYPE", "Azure"}, {"ACCOUNTNAME", "acct"}, {"USE_MANAGED_IDENTITY", "true"}});
  SeedSecret("platform-external-storage-secret", {{"STORAGE_TYPE", "gcs"}});

  CapturedLog log;
  auto s3 = GetExternalObjectForProduct(Client(), "tandrel");
  ASSERT_TRUE(s3.ok()) << s3.error().Message();
  ASSERT_TRUE(s3->has_value());
  EXPECT_EQ((*s3)->S3, Make<apis::S3>([](auto& s) {
              s.AccessKey = "ak";
              s.SecretKey = "sk";
              s.Port = 9000;
            }));
  EXPECT_FALSE((*s3)->Azure.has_value());

  auto azure = GetExternalObjectForProduct(Client(), "quins");
  ASSERT_TRUE(azure.ok()) << azure.error().Message();
  ASSERT_TRUE(azure->has_value());
  EXPECT_EQ((*azure)->Azure, Make<apis::Azure>([](auto& a) {
              a.AccountName = "acct";
              a.UseManagedIdentity = true;
            }));

  auto other = GetExternalObjectForProduct(Client(), "platform");
  ASSERT_TRUE(other.ok()) << other.error().Message();
  EXPECT_FALSE(other->has_value());
  EXPECT_EQ(log.Text(), "");
}

TEST_F(ProductSecretsTest, StorageSecretWithoutTypeLogsAnErrorNamingIt) {
  SeedSecret("testwarden-external-storage-secret", {{"ACCESSKEY", "ak"}});
  CapturedLog log;
  auto got = GetExternalObjectForProduct(Client(), "test_warden");
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_FALSE(got->has_value());
  EXPECT_THAT(log.Text(), HasSubstr(R"("level":"error")"));
  EXPECT_THAT(log.Text(), HasSubstr(R"(expected key \"STORAGE_TYPE\" not found in secret )"
                                    R"(\"testwarden-external-storage-secret\")"));
}

TEST_F(ProductSecretsTest, ProductWithoutStorageSecretAsksNothing) {
  server_.ClearRequests();
  auto got = GetExternalObjectForProduct(Client(), "ferro_hub");
  ASSERT_TRUE(got.ok());
  EXPECT_FALSE(got->has_value());
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ProductSecretsTest, MissingSecretsReadEmptyAndAreLoggedWithoutError) {
  CapturedLog log;
  auto sql = GetSQLConnectionStringForProduct(Client(), "glimmora");
  ASSERT_TRUE(sql.ok()) << sql.error().Message();
  EXPECT_EQ(*sql, "");
  EXPECT_THAT(log.Text(), HasSubstr(R"(secret \"glimmora-secrets\" not found in namespace \"tarvex\")"));
  EXPECT_THAT(log.Text(), HasSubstr(R"("product":"glimmora")"));
  EXPECT_THAT(log.Text(), HasSubstr(R"("error":"secrets \"glimmora-secrets\" not found")"));

  auto storage = GetExternalObjectForProduct(Client(), "cogcenter");
  ASSERT_TRUE(storage.ok()) << storage.error().Message();
  EXPECT_FALSE(storage->has_value());

  auto platform = GetPlatformConnectionStrings(Client());
  ASSERT_TRUE(platform.ok()) << platform.error().Message();
  for (const auto& sub : {"audit", "identity", "message-bus", "resource-catalog-service"}) {
    EXPECT_EQ(platform->ForSubChart(sub), "") << sub;
  }
  EXPECT_THAT(log.Text(), HasSubstr(R"("product":"platform")"));
}

TEST_F(ProductSecretsTest, SQLSecretKeyDependsOnTheProduct) {
  SeedSecret("tallyservice-secrets", {{"sqlConnectionString", "Server=wrong"}});
  SeedSecret("ferro-hub-secrets", {{"sqlConnectionString", "Server=sql;Password=p4ss"}});
  CapturedLog log;
  auto tally = GetSQLConnectionStringForProduct(Client(), "tallyservice");
  ASSERT_TRUE(tally.ok()) << tally.error().Message();
  EXPECT_EQ(*tally, "");
  auto hub = GetSQLConnectionStringForProduct(Client(), "ferro_hub");
  ASSERT_TRUE(hub.ok()) << hub.error().Message();
  EXPECT_EQ(*hub, "Server=sql;Password=p4ss");
  EXPECT_THAT(log.Text(), Not(HasSubstr("p4ss")));

  auto none = GetSQLConnectionStringForProduct(Client(), "fsdrovlings");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(), R"(cannot find secret name for product "fsdrovlings")");
}

TEST_F(ProductSecretsTest, PlatformStringsAreReadPerSubServiceAndMissingKeysLogged) {
  SeedSecret("platform-service-secrets", {{"audit.sqlConnectionString", "Server=audit"},
                                          {"messagebus.sqlConnectionString", "Server=bus"},
                                          {"organizationManagement.sqlConnectionString", ""}});
  CapturedLog log;
  auto got = GetPlatformConnectionStrings(Client());
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->ForSubChart("audit"), "Server=audit");
  EXPECT_EQ(got->ForSubChart("message-bus"), "Server=bus");
  EXPECT_EQ(got->ForSubChart("organization-management"), "");
  EXPECT_EQ(got->ForSubChart("identity"), "");
  EXPECT_EQ(ForSubChart(nullptr, "audit"), "");
  EXPECT_THAT(log.Text(), HasSubstr(R"(expected key \"identity.sqlConnectionString\" not found in secret )"
                                    R"(\"platform-service-secrets\")"));
  EXPECT_THAT(log.Text(), Not(HasSubstr("organizationManagement.sqlConnectionString\\\" not found")));
  EXPECT_THAT(log.Text(), Not(HasSubstr("Server=")));
}

TEST_F(ProductSecretsTest, OtherFailuresAreErrorsNamingTheSecret) {
  server_.DenyUser(kubeserver::KubeServer::kAdminUser);
  auto got = GetSQLConnectionStringForProduct(Client(), "tandrel");
  ASSERT_FALSE(got.ok());
  EXPECT_THAT(got.error().Message(),
              HasSubstr(R"(cannot get secret "tandrel-secrets" from namespace "tarvex": )"));
  auto storage = GetExternalObjectForProduct(Client(), "tandrel");
  ASSERT_FALSE(storage.ok());
  EXPECT_THAT(storage.error().Message(), HasSubstr("cannot get secret \"tandrel-external-storage-secret\""));
  auto platform = GetPlatformConnectionStrings(Client());
  ASSERT_FALSE(platform.ok());
  EXPECT_THAT(platform.error().Message(), HasSubstr("cannot get secret \"platform-service-secrets\""));
}

}  // namespace
}  // namespace tarvex::secrets
