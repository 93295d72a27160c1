#pragma once

// The Manifest's object-storage records and their conversion from the
// configuration file's effective settings.

#include <cstdint>
#include <optional>
#include <string>

#include "config/raw_config.h"

namespace tarvex::apis {

struct S3 {
  std::optional<std::string> Region;
  std::optional<std::string> AccessKey;
  std::optional<std::string> SecretKey;
  std::optional<std::string> Endpoint;
  std::optional<int32_t> Port;
  bool operator==(const S3&) const = default;
};

struct Azure {
  std::string AccountKey;
  std::string AccountName;
  std::string ClientID;
  std::string BucketName;
  std::string AzureFqdnSuffix;
  bool UseManagedIdentity = false;
  bool operator==(const Azure&) const = default;
};

// At most one of the two is set.
struct ExternalObjectStorage {
  std::optional<apis::S3> S3;
  std::optional<apis::Azure> Azure;
  bool operator==(const ExternalObjectStorage&) const = default;
};

// Nothing unless the settings are present, enabled and of type exactly
// "azure" or "s3".
std::optional<ExternalObjectStorage> FromRaw(const std::optional<config::RawExternalObjectStorage>& raw);
// Nothing unless enabled and of type exactly "s3". The bucket name stays behind.
std::optional<S3> GetS3(const config::RawExternalObjectStorage& raw);
// Nothing unless enabled and of type exactly "azure"; the bucket name becomes
// prefix-name-suffix, each part with its hyphen only where given.
std::optional<Azure> GetAzure(const config::RawExternalObjectStorage& raw);

}  // namespace tarvex::apis
