#include "catalog/log_views.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "apis/manifest_encoding.h"
#include "apis/secret_keys.h"
#include "argo/schemas/values.h"
#include "catalog/fixtures_test.h"
#include "config/every_field_test.h"
#include "encoding/node.h"
#include "log/logger.h"
#include "support/captured_log.h"

namespace tarvex::catalog {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Captures every debug entry for the life of the fixture.
class DebugLog : public ::testing::Test {
 protected:
  tarvex::testing::CapturedLog log_;
};

TEST_F(DebugLog, CreatorsAndWritersNeverLogSecrets) {
  auto raw = fixtures::Config(R"({
    "sql_connection_string_template": "tmpl-SECRET-DB_NAME_PLACEHOLDER",
    "sql_connection_string_template_jdbc": "jdbc-SECRET-DB_NAME_PLACEHOLDER",
    "sql_connection_string_template_odbc": "odbc-SECRET-DB_NAME_PLACEHOLDER",
    "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "minio.local",
                                "access_key": "ACCESS-SECRET", "secret_key": "KEY-SECRET"},
    "cogcenter": {"enabled": true, "tandrel_url": "https://t", "metering_api_key": "METER-SECRET",
                  "external_object_storage": {"storage_type": "azure", "account_key": "ACCOUNT-SECRET"}},
    "platform": {"identity": {"sql_connection_str": "identity-SECRET"}},
    "scrivellore": {"enabled": true, "sql_connection_str": "sl-SECRET", "datamanager": {"sql_connection_str": "dm-SECRET"}},
    "fsdrovlings": {"enabled": true}, "ferro_hub": {"enabled": true}, "ferro_ops": {"enabled": true},
    "quins": {"enabled": true}, "tallyservice": {"enabled": true}, "glimmora": {"enabled": true},
    "task_delving": {"enabled": true}, "test_warden": {"enabled": true}, "pell_center": {"enabled": true}
  })");
  auto created = fixtures::Create(raw);
  ASSERT_TRUE(created.errors.empty()) << created.errors[0].Message();
  for (const auto& writer : fixtures::Handlers().GetValuesWriters())
    ASSERT_TRUE(writer->WriteValues(created.manifest).ok());

  const std::string logged = log_.Text();
  EXPECT_THAT(logged, Not(HasSubstr("SECRET")));
  // What may be shown still is.
  EXPECT_THAT(logged, HasSubstr("created cogcenter product"));
  EXPECT_THAT(logged, HasSubstr("created \\\"fsdrovlings\\\" product"));
  EXPECT_THAT(logged, HasSubstr("merging external object configurations for scrivel lore"));
  EXPECT_THAT(logged, HasSubstr("tandrel.externalObject"));
  EXPECT_THAT(logged, HasSubstr("minio.local"));
  EXPECT_THAT(logged, HasSubstr("wrote \\\"platform\\\" values"));
  EXPECT_THAT(logged, HasSubstr("global.userInputs.identity.sqlConnectionString"));
}

TEST(LogViews, LeaveSecretsOutOfRecordsAndStorage) {
  apis::CogCenter cc;
  cc.SQLConnectionString = "conn";
  cc.ExternalConfiguration.emplace().MeteringAPIKey = "meter";
  cc.ExternalConfiguration->TandrelURL = "https://t/";
  cc.ExternalObjectStorage.emplace().S3.emplace().AccessKey = "ak";
  cc.ExternalObjectStorage->S3->SecretKey = "sk";
  cc.ExternalObjectStorage->S3->Region = "eu";
  EXPECT_EQ(
      ProductView(cc),
      R"({"ExternalConfiguration":{"TandrelURL":"https://t/"},"ExternalObjectStorage":{"S3":{"Region":"eu"}}})");

  config::RawExternalObjectStorage raw;
  raw.Enabled = true;
  raw.AccessKey = "ak";
  raw.SecretKey = "sk";
  raw.AccountKey = "acc";
  raw.AccountName = "name";
  EXPECT_EQ(RawStorageView(raw), R"({"enabled":true,"bucket_name":"","account_name":"name"})");
  EXPECT_EQ(RawStorageView(std::nullopt), "null");
}

TEST(LogViews, ValuesViewLeavesOutEverySecretBearingKeyAtAnyDepth) {
  const std::string view = ValuesView(R"(
global:
  sqlConnectionString: Server=a;Password=p1
  meteringApiKey: bWV0ZXI=
  accessToken: tok-1
  tarvex: {registry: registry.local:30500}
connectionStrings: {Default: Server=b;Password=p2}
tandrelSecret: s-3
identity-service: {hostAdminPassword: p4, basePath: /identity}
items: [{accountKey: k5, name: kept}]
)");
  for (const char* secret : {"p1", "bWV0ZXI=", "tok-1", "p2", "s-3", "p4", "k5"}) {
    EXPECT_THAT(view, Not(HasSubstr(secret))) << secret;
  }
  for (const char* kept : {"registry.local:30500", "/identity", "kept"}) EXPECT_THAT(view, HasSubstr(kept));
  EXPECT_EQ(ValuesView("a: [1\n"), "null");
}

// The keys of tree whose words name a secret, not looking below them (a
// mapping of secrets is secret whole). The name of a Kubernetes object, or a
// list of such names ("secretName", "imagePullSecrets"), holds no secret.
void SecretBearingKeys(const encoding::Node& tree, std::set<std::string>& found) {
  if (tree.kind() == encoding::Node::Kind::Sequence) {
    for (const auto& item : tree.Items()) SecretBearingKeys(item, found);
    return;
  }
  if (tree.kind() != encoding::Node::Kind::Mapping) return;
  for (const auto& [key, value] : tree.Entries()) {
    const std::string_view k(key);
    const bool names_objects = k.ends_with("Name") || k.ends_with("Secrets");
    if (apis::NamesASecret(k) && !names_objects) {
      found.insert(key);
    } else {
      SecretBearingKeys(value, found);
    }
  }
}

template <class... Records>
void ValuesRecordKeys(std::set<std::string>& found) {
  (SecretBearingKeys(argo::schemas::ValuesKeys<Records>(), found), ...);
}

// The list is derived from nothing but itself; the records are walked here:
// a secret-bearing field added to a record and not to the list would leak
// through the debug log (exact keys) or diff (keys in any case).
TEST(SecretKeys, EverySecretBearingFieldOfTheManifestAndTheValuesRecordsIsOnTheList) {
  // The Manifest with every field the configuration file sets, through the
  // creators, in both of its document trees.
  auto created = fixtures::Create(fixtures::Config(config::fixture::kEveryField));
  ASSERT_TRUE(created.errors.empty()) << created.errors[0].Message();
  std::set<std::string> manifest_keys, yaml_keys;
  SecretBearingKeys(apis::ManifestToJSONNode(created.manifest), manifest_keys);
  SecretBearingKeys(apis::ManifestToYAMLNode(created.manifest), yaml_keys);
  for (const std::string& key : manifest_keys) EXPECT_TRUE(apis::IsSecretKey(key)) << key;
  for (const std::string& key : yaml_keys) EXPECT_TRUE(apis::IsSecretKeyIgnoringCase(key)) << key;

  std::set<std::string> values_keys;
  using namespace argo::schemas;
  ValuesRecordKeys<CogCenterValues, FsDrovlingsValues, FerroHubValues, FerroOpsValues, BusinessQuinsValues,
                   TallyServiceValues, ScrivelLoreValues, GlimmoraValues, TandrelValues, PlatformValues,
                   TaskDelvingValues, TestWardenValues>(values_keys);
  for (const std::string& key : values_keys) EXPECT_TRUE(apis::IsSecretKey(key)) << key;

  // And the list holds nothing that no record has.
  std::set<std::string> found = manifest_keys;
  found.insert(values_keys.begin(), values_keys.end());
  const std::set<std::string> listed(apis::SecretKeys().begin(), apis::SecretKeys().end());
  EXPECT_EQ(found, listed);
}

}  // namespace
}  // namespace tarvex::catalog
