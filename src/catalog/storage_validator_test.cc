#include "catalog/storage_validator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

TEST(StorageValidator, AcceptsS3AndAzureInAnyCaseAndLooksOnlyAtTheFileWideSection) {
  StorageValidator validator;
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"({"external_object_storage": {"storage_type": "s3"}})", {}},
      {R"({"external_object_storage": {"storage_type": "S3"}})", {}},
      {R"({"external_object_storage": {"storage_type": "Azure"}})", {}},
      {R"({"external_object_storage": {"enabled": true}})", {}},
      {R"({})", {}},
      {R"({"external_object_storage": {"storage_type": "GCS"}})", {"unknown storage type GCS"}},
      {R"({"external_object_storage": {"storage_type": ""}})", {"unknown storage type "}},
      {R"({"tandrel": {"external_object_storage": {"storage_type": "gcs"}}})", {}},
  };
  for (const auto& [config, want] : cases) {
    EXPECT_EQ(fixtures::Texts(validator.ValidateRawConfig(fixtures::Config(config))), want) << config;
  }
}

}  // namespace
}  // namespace tarvex::catalog
