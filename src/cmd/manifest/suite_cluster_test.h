#pragma once

// For the diff and apply tests: the test API server with the suite
// installed from a configuration (each product's Argo CD application and
// secrets as its chart and the installer leave them), the catalogue's
// handlers in a registry of the test's own, and a factory connected to it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "apis/manifest.h"
#include "catalog/observers.h"
#include "catalog/register.h"
#include "cmd/manifest/manifest_loader.h"
#include "cmd/manifest/test_support_test.h"
#include "factory/client_factory.h"
#include "support/kube_cluster.h"
#include "support/suite_cluster.h"

namespace tarvex::cmd::manifest::testing {

// A configuration with most products, external S3 storage for the suite
// and Azure storage for Scrivel Lore, and an external Tandrel for the Cog
// Center.
inline constexpr const char* kSuiteConfig = R"({
  "sql_connection_string_template": "Server=tcp:sql.example.test,1433;Initial Catalog=DB_NAME_PLACEHOLDER;User ID=tarvex;Password=Pa55-template;",
  "sql_connection_string_template_jdbc": "jdbc:sqlserver://sql.example.test:1433;database=DB_NAME_PLACEHOLDER;password=Pa55-jdbc;",
  "sql_connection_string_template_odbc": "SERVER=sql.example.test,1433;DATABASE=DB_NAME_PLACEHOLDER;PWD=Pa55-odbc",
  "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "s3.example.test", "port": 443,
                              "region": "eu-central-1", "access_key": "AK-1234", "secret_key": "SK-5678"},
  "cogcenter": {"enabled": true, "tandrel_url": "https://tandrel.example.test",
                "identity_server_url": "https://id.example.test", "metering_api_key": "meter-key-42",
                "pell_center_url": ["https://pell.example.test"],
                "tandrel_cert_file_path": "/certs/tandrel.pem", "identity_cert_file_path": "/certs/identity.pem"},
  "pell_center": {"enabled": true},
  "quins": {"enabled": true},
  "fsdrovlings": {"enabled": true},
  "ferro_hub": {"enabled": true, "sql_connection_str": "Server=hub;Password=hub-pw"},
  "ferro_ops": {"enabled": true},
  "tallyservice": {"enabled": true},
  "scrivellore": {"enabled": true, "cjkOcr": {"enabled": true},
                  "external_object_storage": {"enabled": true, "storage_type": "azure", "account_name": "acct",
                                              "account_key": "AZ-key", "azure_fqdn_suffix": "core.windows.net"}},
  "glimmora": {"enabled": true},
  "tandrel": {"enabled": true, "testferro": {"enabled": true}, "updateserver": {"enabled": false}},
  "platform": {"enabled": true},
  "task_delving": {"enabled": true},
  "test_warden": {"enabled": true}
})";

class SuiteClusterTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tarvex::testing::PrepareSuiteCluster(server_).ok());
    ASSERT_TRUE(catalog::RegisterHandlers(registry_, catalog::ObserverFor).ok());
    opts_.KubeConfigPath = kubeconfig_;
  }

  // The pipeline over the test's registry, with the updaters.
  manifestLoaderOptions Loader() {
    manifestLoaderOptions loader = newManifestLoaderOptions();
    loader.rawValidatorsGetter = registry_.RawValidatorsGetterFunc();
    loader.creatorGetter = registry_.CreatorGetterFunc();
    loader.validatorsGetter = registry_.ValidatorsGetterFunc();
    loader.updaterGetter = registry_.UpdaterGetterFunc();
    return loader;
  }

  std::string Config(const std::string& json = kSuiteConfig) { return files_.Write("config.json", json); }

  // The Manifest the configuration gives.
  apis::Manifest Desired(const std::string& json = kSuiteConfig) {
    auto v = Loader().loadAndValidateManifest(Config(json));
    EXPECT_TRUE(v.errors.empty()) << (v.errors.empty() ? "" : v.errors.front().Message());
    return v.manifest.value_or(apis::Manifest{});
  }

  // Installs manifest as the cluster's live state.
  void Install(const apis::Manifest& manifest) {
    auto seeded = tarvex::testing::SeedObjects(server_, tarvex::testing::SuiteObjects(manifest));
    ASSERT_TRUE(seeded.ok()) << seeded.error().Message();
  }

  extensions::Registry registry_;
  factory::Options opts_;
  factory::ClientFactory factory_{opts_};
  TempDir files_;
  std::istringstream in_;
  std::ostringstream out_, err_;
};

}  // namespace tarvex::cmd::manifest::testing
