#include "apis/storage.h"

#include <gtest/gtest.h>

namespace tarvex::apis {
namespace {

config::RawExternalObjectStorage Raw(std::optional<std::string> type, std::optional<bool> enabled = true) {
  config::RawExternalObjectStorage raw;
  raw.StorageType = std::move(type);
  raw.Enabled = enabled;
  return raw;
}

TEST(FromRaw, GivesStorageOnlyForEnabledSettingsOfAnExactType) {
  struct Case {
    std::optional<std::string> type;
    std::optional<bool> enabled;
    bool s3, azure;
  };
  const Case cases[] = {
      {"s3", true, true, false},     {"azure", true, false, true},          {"S3", true, false, false},
      {"Azure", true, false, false}, {std::nullopt, true, false, false},    {"gcs", true, false, false},
      {"s3", false, false, false},   {"azure", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    auto storage = FromRaw(Raw(c.type, c.enabled));
    bool any = c.s3 || c.azure;
    ASSERT_EQ(storage.has_value(), any) << c.type.value_or("<absent>");
    if (!any) continue;
    EXPECT_EQ(storage->S3.has_value(), c.s3);
    EXPECT_EQ(storage->Azure.has_value(), c.azure);
  }
  EXPECT_FALSE(FromRaw(std::nullopt).has_value());
}

TEST(GetS3, CopiesGivenValuesAndThePortEvenWhenZero) {
  auto raw = Raw("s3");
  raw.Region = "eu";
  raw.AccessKey = "";
  raw.SecretKey = "sk";
  raw.Fqdn = "minio.local";
  raw.Port = 0;
  raw.BucketName = "bucket";
  auto s3 = GetS3(raw);
  ASSERT_TRUE(s3.has_value());
  EXPECT_EQ(s3->Region, "eu");
  EXPECT_FALSE(s3->AccessKey.has_value());
  EXPECT_EQ(s3->SecretKey, "sk");
  EXPECT_EQ(s3->Endpoint, "minio.local");
  EXPECT_EQ(s3->Port, 0);

  raw.Port.reset();
  raw.Fqdn = "";
  s3 = GetS3(raw);
  EXPECT_FALSE(s3->Port.has_value());
  EXPECT_FALSE(s3->Endpoint.has_value());
  EXPECT_FALSE(GetS3(Raw("azure")).has_value());
  EXPECT_FALSE(GetS3(Raw("s3", false)).has_value());
}

TEST(GetAzure, BuildsPrefixNameSuffixBucketNames) {
  struct Case {
    std::string name;
    std::optional<std::string> prefix, suffix;
    std::string want;
  };
  const Case cases[] = {
      {"b", "p", "s", "p-b-s"}, {"", "p", std::nullopt, "p-"},        {"b", std::nullopt, "s", "b-s"},
      {"b", "", "", "b"},       {"", std::nullopt, std::nullopt, ""}, {"", "p", "s", "p--s"},
  };
  for (const auto& c : cases) {
    auto raw = Raw("azure");
    raw.BucketName = c.name;
    raw.BucketNamePrefix = c.prefix;
    raw.BucketNameSuffix = c.suffix;
    auto azure = GetAzure(raw);
    ASSERT_TRUE(azure.has_value());
    EXPECT_EQ(azure->BucketName, c.want)
        << c.name << "/" << c.prefix.value_or("-") << "/" << c.suffix.value_or("-");
  }
}

TEST(GetAzure, CopiesTheAccountSettings) {
  auto raw = Raw("azure");
  raw.AccountKey = "key";
  raw.AccountName = "name";
  raw.ClientID = "";
  raw.AzureFqdnSuffix = "core.windows.net";
  raw.UseManagedIdentity = true;
  auto azure = GetAzure(raw);
  ASSERT_TRUE(azure.has_value());
  EXPECT_EQ(azure->AccountKey, "key");
  EXPECT_EQ(azure->AccountName, "name");
  EXPECT_EQ(azure->ClientID, "");
  EXPECT_EQ(azure->AzureFqdnSuffix, "core.windows.net");
  EXPECT_TRUE(azure->UseManagedIdentity);
  EXPECT_FALSE(GetAzure(Raw("s3")).has_value());
}

}  // namespace
}  // namespace tarvex::apis
