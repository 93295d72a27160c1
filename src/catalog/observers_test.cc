#include "catalog/observers.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "apis/manifest.h"
#include "argo/application.h"
#include "kube/client.h"
#include "log/logger.h"
#include "support/captured_log.h"
#include "support/kube_cluster.h"
#include "support/suite_cluster.h"
#include "util/base64.h"

namespace tarvex::catalog {
namespace {

using tarvex::testing::ProductSecret;
using ::testing::HasSubstr;
using ::testing::Not;

argo::ApplicationResource App(const std::string& name, std::optional<std::string> values) {
  argo::ApplicationResource app;
  app.Name = name;
  app.HelmValues = std::move(values);
  return app;
}

class ObserversTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tarvex::testing::PrepareSuiteCluster(server_).ok());
    logs_.emplace();
  }
  void TearDown() override {
    logs_.reset();
    tarvex::testing::KubeClusterTest::TearDown();
  }

  void Seed(const boost::json::object& object) { ASSERT_TRUE(server_.Seed(object).ok()); }

  // Observes app into a fresh record of product; the manifest keeps it.
  util::Status Observe(const std::string& product, const argo::ApplicationResource& app) {
    manifest_ = apis::FromProductList({product});
    auto record = manifest_.GetProduct(product);
    EXPECT_TRUE(record.ok() && *record != nullptr);
    auto observer = ObserverFor(product);
    EXPECT_NE(observer, nullptr) << product;
    return observer->Observe(&app, connection_->RESTClient(), **record);
  }

  // The secret reads the server saw since the last call.
  std::vector<std::string> SecretReads() {
    std::vector<std::string> reads;
    for (const auto& r : server_.Requests()) {
      if (r.target.find("/secrets/") != std::string::npos)
        reads.push_back(r.target.substr(r.target.rfind('/') + 1));
    }
    server_.ClearRequests();
    return reads;
  }

  apis::Manifest manifest_;
  std::optional<tarvex::testing::CapturedLog> logs_;
};

TEST_F(ObserversTest, WrongKindOrBrokenValuesFailWithTheProductsUnmarshalError) {
  struct Case {
    std::string product, values, want;
  };
  const Case cases[] = {
      {"tandrel", "testferro:\n  enabled: sometimes\n", "cannot unmarshal values for \"tandrel\": yaml: "},
      {"cogcenter", "global:\n  primary: [1]\n", "cannot unmarshal values for cogcenter: yaml: "},
      {"ferro_hub", "global: [a, b]\n", "cannot unmarshal values for ferro_hub: yaml: "},
      {"quins", "quins-server:\n  externalStorageEnabled: maybe\n",
       "cannot unmarshal values for quins: yaml: "},
      {"platform", "global:\n  hadr: {x: 1}\n", "cannot unmarshal values for platform: yaml: "},
      {"test_warden", "appConfig: [1\n", "cannot unmarshal values for \"test_warden\": yaml: "},
  };
  for (const Case& c : cases) {
    auto s = Observe(c.product, App("x", c.values));
    ASSERT_FALSE(s.ok()) << c.product;
    EXPECT_THAT(s.error().Message(), ::testing::StartsWith(c.want)) << s.error().Message();
  }
}

TEST_F(ObserversTest, HelmValuesOutsideTheValuesTextAreRefusedNotReadAsEmpty) {
  for (const char* where : {"spec.source.helm.valuesObject", "spec.sources"}) {
    argo::ApplicationResource app = App("tandrel", std::nullopt);
    app.UnreadHelmValues = where;
    auto s = Observe("tandrel", app);
    ASSERT_FALSE(s.ok()) << where;
    EXPECT_EQ(
        s.error().Message(),
        fmt::format("cannot unmarshal values for \"tandrel\": the helm values are given in {}, which is "
                    "not read; only a spec.source.helm.values text is",
                    where));
    EXPECT_EQ(SecretReads(), std::vector<std::string>{}) << where;
  }
  argo::ApplicationResource app = App("cogcenter", "global:\n  tandrelUrl: https://t.example.test\n");
  app.UnreadHelmValues = "spec.sources";
  auto s = Observe("cogcenter", app);
  ASSERT_FALSE(s.ok());
  EXPECT_THAT(s.error().Message(), ::testing::StartsWith("cannot unmarshal values for cogcenter: the helm "));
  EXPECT_FALSE(manifest_.CogCenter->ExternalConfiguration.has_value());
}

TEST_F(ObserversTest, EmptyOrMissingValuesDecodeEmptyAndStillReadTheAlwaysSecrets) {
  Seed(ProductSecret("tallyservice-secrets", {{"MetadataConnectionString", "Server=tally"}}));
  Seed(ProductSecret("tallyservice-external-storage-secret", {{"STORAGE_TYPE", "s3"}, {"REGION", "eu"}}));
  for (const std::optional<std::string>& values :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    for (const char* product : {"ferro_ops", "task_delving", "test_warden"}) {
      ASSERT_TRUE(Observe(product, App("x", values)).ok()) << product;
    }
    ASSERT_TRUE(Observe("task_delving", App("taskdelving", values)).ok());
    EXPECT_EQ(manifest_.TaskDelving->SQLConnectionString, "");
    EXPECT_FALSE(manifest_.TaskDelving->ExternalObjectStorage.has_value());
    SecretReads();
    ASSERT_TRUE(Observe("tallyservice", App("tallyservice", values)).ok());
    EXPECT_EQ(manifest_.TallyService->SQLConnectionString, "Server=tally");
    ASSERT_TRUE(manifest_.TallyService->ExternalObjectStorage.has_value());
    EXPECT_EQ(manifest_.TallyService->ExternalObjectStorage->S3->Region, "eu");
    EXPECT_EQ(SecretReads(),
              (std::vector<std::string>{"tallyservice-external-storage-secret", "tallyservice-secrets"}));
  }
}

TEST_F(ObserversTest, StorageTypesAreComparedExactly) {
  struct Case {
    std::string product, values;
    bool reads_storage;
  };
  const Case cases[] = {
      {"quins", "externalStorageType: ceph\n", false},
      {"quins", "externalStorageType: CEPH\n", true},
      {"quins", "", true},
      {"scrivellore", "global:\n  externalStorageType: ceph\n", false},
      {"scrivellore", "global:\n  externalStorageType: s3\n", true},
      {"platform", "organization-management-service:\n  objectStorageConfig:\n    externalStorageType: S3\n",
       false},
      {"platform", "organization-management-service:\n  objectStorageConfig:\n    externalStorageType: s3\n",
       true},
      {"test_warden", "externalStorageType: azure\n", true},
      {"test_warden", "externalStorageType: ceph\n", false},
      {"tandrel", "storage:\n  isExternal: false\n", false},
      {"tandrel", "storage:\n  isExternal: true\n", true},
      {"task_delving", "global:\n  externalStorageEnabled: true\n", true},
  };
  for (const Case& c : cases) {
    SecretReads();
    ASSERT_TRUE(Observe(c.product, App("x", c.values)).ok()) << c.product << " " << c.values;
    std::vector<std::string> reads = SecretReads();
    bool storage = std::any_of(reads.begin(), reads.end(), [](const std::string& r) {
      return r.find("external-storage-secret") != std::string::npos;
    });
    EXPECT_EQ(storage, c.reads_storage) << c.product << " " << c.values;
  }
}

TEST_F(ObserversTest, ExternalStorageWithoutItsSecretIsAbsentAndLogged) {
  ASSERT_TRUE(Observe("tandrel", App("tandrel", "storage:\n  isExternal: true\n")).ok());
  EXPECT_FALSE(manifest_.Tandrel->ExternalObjectStorage.has_value());
  EXPECT_THAT(logs_->Text(),
              HasSubstr(R"(secret \"tandrel-external-storage-secret\" not found in namespace \"tarvex\")"));
}

TEST_F(ObserversTest, CogCenterExternalConfigurationNeedsAURL) {
  const std::string key = util::Base64Encode("meter-k3y");
  ASSERT_TRUE(Observe("cogcenter", App("cogcenter", "global:\n  meteringApiKey: " + key + "\n")).ok());
  EXPECT_FALSE(manifest_.CogCenter->ExternalConfiguration.has_value());

  ASSERT_TRUE(Observe("cogcenter", App("cogcenter",
                                       "global:\n  tandrelUrl: https://t.example.test\n"
                                       "  meteringApiKey: " +
                                           key +
                                           "\n"
                                           "  pellCenter:\n    allowedOrigins: [https://p.example.test]\n"))
                  .ok());
  ASSERT_TRUE(manifest_.CogCenter->ExternalConfiguration.has_value());
  const auto& ext = *manifest_.CogCenter->ExternalConfiguration;
  EXPECT_EQ(ext.TandrelURL, "https://t.example.test");  // no "/" added
  EXPECT_EQ(ext.MeteringAPIKey, "meter-k3y");
  EXPECT_EQ(ext.PellCenterURLs, std::vector<std::string>{"https://p.example.test"});
  EXPECT_THAT(logs_->Text(), Not(HasSubstr("meter-k3y")));
  EXPECT_THAT(logs_->Text(), Not(HasSubstr(key)));

  logs_->Clear();
  ASSERT_TRUE(Observe("cogcenter", App("cogcenter",
                                       "global:\n  identityServerUrl: https://id.example.test\n"
                                       "  meteringApiKey: not*base64\n"))
                  .ok());
  ASSERT_TRUE(manifest_.CogCenter->ExternalConfiguration.has_value());
  EXPECT_EQ(manifest_.CogCenter->ExternalConfiguration->MeteringAPIKey, "");
  EXPECT_THAT(logs_->Text(), HasSubstr(R"("msg":"cannot decode metering api key")"));
}

TEST_F(ObserversTest, ScrivelLoreTakesTheDatamanagerStringWhenTheDatabaseOneIsEmpty) {
  ASSERT_TRUE(Observe("scrivellore", App("scrivellore",
                                         "sl-cjk-ocr:\n  cjkOcr:\n    enabled: true\n"
                                         "global:\n  externalStorageType: ceph\n"
                                         "  databaseConnectionString: \"\"\n"
                                         "  datamanagerConnectionString: DSN=dm\n"
                                         "  sqlConnectionString: Server=sl\n"))
                  .ok());
  EXPECT_TRUE(manifest_.ScrivelLore->EnableCjkOcr);
  EXPECT_EQ(manifest_.ScrivelLore->OdbcSQLConnectionString, "DSN=dm");
  EXPECT_EQ(manifest_.ScrivelLore->DotNetSQLConnectionString, "Server=sl");
}

TEST_F(ObserversTest, Base64ConnectionStringsThatDoNotDecodeAreErrors) {
  auto s = Observe("ferro_ops", App("ferroops", "databaseConnectionString: \"Server=plain;\"\n"));
  ASSERT_FALSE(s.ok());
  EXPECT_THAT(s.error().Message(),
              ::testing::StartsWith("cannot decode b64 sql connection string for ferro_ops: "));

  ASSERT_TRUE(Observe("ferro_ops", App("ferroops", "databaseConnectionString: " +
                                                       util::Base64Encode("Server=ops;Password=pw") + "\n"))
                  .ok());
  EXPECT_EQ(manifest_.FerroOps->SQLConnectionString, "Server=ops;Password=pw");
  EXPECT_THAT(logs_->Text(), Not(HasSubstr("Password=pw")));
}

TEST_F(ObserversTest, SecretReadFailuresNameTheProduct) {
  server_.DenyUser(kubeserver::KubeServer::kAdminUser);
  struct Case {
    std::string product, values, want;
  };
  const Case cases[] = {
      {"glimmora", "",
       "cannot get sql connection configuration for glimmora: cannot get secret \"glimmora-secrets\""},
      {"cogcenter", "", "cannot create external object configuration for cogcenter: cannot get secret"},
      {"platform", "",
       "cannot get sql connection strings for platform: cannot get secret \"platform-service-secrets\""},
  };
  for (const Case& c : cases) {
    auto s = Observe(c.product, App("x", c.values));
    ASSERT_FALSE(s.ok()) << c.product;
    EXPECT_THAT(s.error().Message(), ::testing::StartsWith(c.want)) << s.error().Message();
  }
}

TEST_F(ObserversTest, DebugEntriesNameTheProductAndItsValuesField) {
  struct Case {
    std::string product, values_msg, values_field, product_msg;
  };
  const Case cases[] = {
      {"cogcenter", "observed cogcenter values", "cogcenterValues", "observed cogcenter product"},
      {"fsdrovlings", R"(observed \"fsdrovlings\" values)", "fsdrovlings",
       R"(observed \"fsdrovlings\" product)"},
      {"ferro_hub", R"(observed \"ferro_hub\" values)", "ferro_hub", R"(observed \"ferro_hub\" product)"},
      {"ferro_ops", R"(observed \"ferro_ops\" values)", "ferro_ops", R"(observed \"ferro_ops\" product)"},
      {"tallyservice", R"(observed \"tallyservice\" values)", "tallyServiceValues",
       R"(observed \"tallyservice\" product)"},
      {"scrivellore", R"(observed \"scrivellore\" values)", "slValues",
       R"(observed \"scrivellore\" product)"},
      {"glimmora", R"(observed \"glimmora\" values)", "glimmoraValues", R"(observed \"glimmora\" product)"},
      {"tandrel", R"(observed \"tandrel\" values)", "tandrelValues", R"(observed \"tandrel\" product)"},
      {"platform", "observed platform values", "platformValues", R"(observed \"platform\" product)"},
      {"task_delving", R"(observed \"task_delving\" values)", "taskDelvingValues",
       R"(observed \"task_delving\" product)"},
      {"test_warden", R"(observed \"test_warden\" values)", "test_warden",
       R"(observed \"test_warden\" product)"},
      {"quins", "observing quins application", "quins", "observing quins application"},
  };
  for (const Case& c : cases) {
    logs_->Clear();
    ASSERT_TRUE(Observe(c.product, App("x", "global:\n  hostname: h.example.test\n")).ok()) << c.product;
    const std::string text = logs_->Text();
    EXPECT_THAT(text, HasSubstr("\"msg\":\"" + c.values_msg + "\"")) << c.product << text;
    EXPECT_THAT(text, HasSubstr("\"" + c.values_field + "\":")) << c.product << text;
    EXPECT_THAT(text, HasSubstr("\"msg\":\"" + c.product_msg + "\"")) << c.product << text;
  }
}

TEST_F(ObserversTest, TheValuesEntryHoldsWhatTheRecordReadAndNoOtherKey) {
  // Charts carry keys this program does not know, some of them secret under
  // names no word list foresees; the entry shows only the record's keys.
  const std::string values = R"(
global:
  tarvex: {registry: registry.example.test, pullKey: PULLKEY-1}
  rootPwd: ROOTPWD-2
identityEndpoint: https://id.example.test
tandrelSecret: SECRET-3
testferro: {enabled: true, adminPin: PIN-4}
privateKeyPem: PEM-5
)";
  ASSERT_TRUE(Observe("tandrel", App("tandrel", values)).ok());
  std::string entry;
  std::istringstream lines(logs_->Text());
  for (std::string line; std::getline(lines, line);) {
    if (line.find(R"("msg":"observed \"tandrel\" values")") != std::string::npos) entry = line;
  }
  ASSERT_FALSE(entry.empty()) << logs_->Text();
  // The field holds the values as compact JSON text.
  EXPECT_THAT(entry,
              HasSubstr(R"("tandrelValues":"{\"global\":{\"tarvex\":{\"registry\":)"
                        R"(\"registry.example.test\"}},\"identityEndpoint\":\"https://id.example.test\",)"
                        R"(\"testferro\":{\"enabled\":true}}")"));
  for (const char* unread : {"PULLKEY-1", "ROOTPWD-2", "SECRET-3", "PIN-4", "PEM-5"}) {
    EXPECT_THAT(entry, Not(HasSubstr(unread))) << unread;
  }
}

TEST_F(ObserversTest, NoApplicationChangesNothing) {
  auto observer = ObserverFor("tandrel");
  apis::Tandrel record;
  record.SQLConnectionString = "kept";
  ASSERT_TRUE(observer->Observe(nullptr, connection_->RESTClient(), record).ok());
  EXPECT_EQ(record.SQLConnectionString, "kept");
  for (const char* product : {"pell_center", "processdelving", "quilleryweb", "Tandrel", "bq"}) {
    EXPECT_EQ(ObserverFor(product), nullptr) << product;
  }
}

TEST_F(ObserversTest, AnotherProductsRecordIsRefused) {
  auto observer = ObserverFor("glimmora");
  apis::Tandrel record;
  auto app = App("glimmora", "");
  auto s = observer->Observe(&app, connection_->RESTClient(), record);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "glimmora observer cannot fill a tandrel record");
}

}  // namespace
}  // namespace tarvex::catalog
