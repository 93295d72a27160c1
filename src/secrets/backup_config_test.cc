/*
 * Checks both ways of reading the settings against a test cluster's API server. A test seeds the
 * secret it needs, often the complete set with a key changed or removed, and reads it through the
 * connection's client; the last one seeds none. The strict read is tested for trimmed values and
 * exact error texts, the lenient one for keeping usable keys and for its warnings.
 */
#include "secrets/backup_config.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <map>
#include <sstream>

#include "support/kube_cluster.h"
#include "util/base64.h"

namespace tarvex::secrets {
namespace {

namespace json = boost::json;
using std::chrono::hours;

// The line break after "daily" lets the first test see the trimming. Tests that need a changed
// secret start from copies of this map, so a value changed here can change what they expect too.
const std::map<std::string, std::string> kComplete = {
    {"SCHEDULEDEFAULTNAME", "daily\n"},
    {"SCHEDULEEXPR", "0 1 * * *"},
    {"RETENTION", "720h"},
    {"BACKUPPREFIXNAME", "nightly"},
    {"EXCLUDENAMESPACE", "velero,kube-system"},
};

class BackupConfigTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // seeding would go on with a server that may not be up.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        server_.Seed(json::parse(R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"velero"}})"))
            .ok());
  }
  void SeedSecret(const std::map<std::string, std::string>& values) {
    json::object data;
    // The API holds the values under data as Base64, so they are encoded here and the reader's
    // decoding is tested too.
    for (const auto& [k, v] : values) data[k] = util::Base64Encode(v);
    json::object secret{{"apiVersion", "v1"},
                        {"kind", "Secret"},
                        {"metadata", {{"name", "disaster-recovery-config"}, {"namespace", "velero"}}},
                        {"data", data}};
    ASSERT_TRUE(server_.Seed(secret).ok());
  }
  static std::map<std::string, std::string> With(const std::string& key, const std::string& value) {
    auto values = kComplete;
    values[key] = value;
    return values;
  }
};

TEST_F(BackupConfigTest, ReadsEveryKeyTrimmed) {
  SeedSecret(kComplete);
  auto config = GetBackupConfig(connection_->RESTClient());
  ASSERT_TRUE(config.ok()) << config.error().Message();
  EXPECT_EQ(config->ScheduleName, "daily");
  EXPECT_EQ(config->ScheduleCronExpr, "0 1 * * *");
  EXPECT_EQ(config->BackupRetentionTTL, hours(720));
  EXPECT_EQ(config->BackupNamePrefix, "nightly-");
  EXPECT_EQ(config->ExcludeNamespaces, (std::vector<std::string>{"velero", "kube-system"}));
}

TEST_F(BackupConfigTest, PrefixGetsADashOnlyWhenGiven) {
  // The key is there but trims to nothing, so the result must be an empty prefix and not a lone
  // "-".
  SeedSecret(With("BACKUPPREFIXNAME", " \n"));
  auto config = GetBackupConfig(connection_->RESTClient());
  ASSERT_TRUE(config.ok()) << config.error().Message();
  EXPECT_EQ(config->BackupNamePrefix, "");
}

TEST_F(BackupConfigTest, ExcludedNamespacesAreNamesWithoutBlanks) {
  struct Case {
    std::string value;
    std::vector<std::string> want;
  } cases[] = {
      {"a,b", {"a", "b"}}, {"  a, b  ", {"a", "b"}}, {"a,,b,", {"a", "b"}}, {"", {}}, {" , ", {}},
  };
  // The secret is deleted before each seeding so that a case does not meet the one before it. In
  // the first round there is none yet, so the result is ignored.
  for (const Case& c : cases) {
    (void)server_.DeleteObject("v1", "Secret", "velero", "disaster-recovery-config");
    SeedSecret(With("EXCLUDENAMESPACE", c.value));
    auto config = GetBackupConfig(connection_->RESTClient());
    ASSERT_TRUE(config.ok()) << config.error().Message();
    EXPECT_EQ(config->ExcludeNamespaces, c.want) << "\"" << c.value << "\"";
  }
}

TEST_F(BackupConfigTest, FailuresNameTheSecretAndWhatWasWrong) {
  auto without = [](const std::string& key) {
    auto values = kComplete;
    values.erase(key);
    return values;
  };
  // Two keys are gone, and the error must name SCHEDULEEXPR, since it is read before RETENTION.
  auto missing_expr = without("SCHEDULEEXPR");
  missing_expr.erase("RETENTION");
  struct Case {
    std::map<std::string, std::string> values;
    std::string want;
  } cases[] = {
      {With("RETENTION", "30d"),
       "cannot parse the attibute RETENTION value 30d from the secret disaster-recovery-config err: "
       "time: unknown unit \"d\" in duration \"30d\""},
      {missing_expr,
       "cannot find the attribute: SCHEDULEEXPR in the secret disaster-recovery-config from namespace: "
       "velero"},
      {without("EXCLUDENAMESPACE"),
       "cannot find the attribute: EXCLUDENAMESPACE in the secret disaster-recovery-config from namespace: "
       "velero"},
  };
  for (const Case& c : cases) {
    (void)server_.DeleteObject("v1", "Secret", "velero", "disaster-recovery-config");
    SeedSecret(c.values);
    auto config = GetBackupConfig(connection_->RESTClient());
    ASSERT_FALSE(config.ok());
    // The whole message is compared, so a change of wording in the reader must be made here as
    // well.
    EXPECT_EQ(config.error().Message(), c.want);
  }
}

TEST_F(BackupConfigTest, KeysReadOnTheirOwnKeepTheUsableOnesAndNameTheOthers) {
  auto values = With("RETENTION", "30d");
  values.erase("BACKUPPREFIXNAME");
  SeedSecret(values);
  DRConfig defaults;
  // RETENTION "30d" does not parse because "d" is not a known unit, so this default is what comes
  // back, and the warning prints it as 720h0m0s.
  defaults.BackupRetentionTTL = hours(720);
  defaults.BackupNamePrefix = "";
  auto keys = ReadBackupConfigKeys(connection_->RESTClient(), defaults);
  ASSERT_TRUE(keys.ok()) << keys.error().Message();
  EXPECT_EQ(keys->Config.ScheduleName, "daily");
  EXPECT_EQ(keys->Config.ScheduleCronExpr, "0 1 * * *");
  EXPECT_EQ(keys->Config.BackupRetentionTTL, hours(720));
  EXPECT_EQ(keys->Config.BackupNamePrefix, "");
  EXPECT_EQ(keys->Config.ExcludeNamespaces, (std::vector<std::string>{"velero", "kube-system"}));
  std::ostringstream err;
  // EXCLUDENAMESPACE is asked for but was usable, so it gives no line.
  keys->WriteWarnings(err, {"RETENTION", "BACKUPPREFIXNAME", "EXCLUDENAMESPACE"});
  EXPECT_EQ(
      err.str(),
      "Warning: disaster-recovery-config: RETENTION: time: unknown unit \"d\" in duration \"30d\"; using "
      "720h0m0s\n"
      "Warning: disaster-recovery-config: BACKUPPREFIXNAME: not in the secret; using \"\"\n");
  // All keys are needed there: the first unusable one, as before.
  auto config = GetBackupConfig(connection_->RESTClient());
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error().Message(),
            "cannot parse the attibute RETENTION value 30d from the secret disaster-recovery-config err: "
            "time: unknown unit \"d\" in duration \"30d\"");
}

TEST_F(BackupConfigTest, MissingSecretIsAnError) {
  // Only the namespace has been seeded, so fetching the secret itself fails and no key is read.
  auto config = GetBackupConfig(connection_->RESTClient());
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error().Message(),
            "cannot get secret \"disaster-recovery-config\" from namespace \"velero\": secrets "
            "\"disaster-recovery-config\" not found");
}

}  // namespace
}  // namespace tarvex::secrets
