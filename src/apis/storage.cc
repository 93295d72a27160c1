#include "apis/storage.h"

namespace tarvex::apis {
namespace {

bool Given(const std::optional<std::string>& v) { return v.has_value() && !v->empty(); }

}  // namespace

std::optional<ExternalObjectStorage> FromRaw(const std::optional<config::RawExternalObjectStorage>& raw) {
  if (!raw.has_value() || !raw->IsEnabled()) return std::nullopt;
  ExternalObjectStorage out;
  if (raw->IsAzure()) {
    out.Azure = GetAzure(*raw);
  } else if (raw->IsS3()) {
    out.S3 = GetS3(*raw);
  } else {
    return std::nullopt;
  }
  return out;
}

std::optional<S3> GetS3(const config::RawExternalObjectStorage& raw) {
  if (!raw.IsS3() || !raw.IsEnabled()) return std::nullopt;
  S3 out;
  if (Given(raw.Region)) out.Region = raw.Region;
  if (Given(raw.AccessKey)) out.AccessKey = raw.AccessKey;
  if (Given(raw.SecretKey)) out.SecretKey = raw.SecretKey;
  if (Given(raw.Fqdn)) out.Endpoint = raw.Fqdn;
  out.Port = raw.Port;
  return out;
}

std::optional<Azure> GetAzure(const config::RawExternalObjectStorage& raw) {
  if (!raw.IsAzure() || !raw.IsEnabled()) return std::nullopt;
  Azure out;
  if (Given(raw.AccountKey)) out.AccountKey = *raw.AccountKey;
  if (Given(raw.AccountName)) out.AccountName = *raw.AccountName;
  if (Given(raw.ClientID)) out.ClientID = *raw.ClientID;
  if (Given(raw.AzureFqdnSuffix)) out.AzureFqdnSuffix = *raw.AzureFqdnSuffix;
  if (raw.UseManagedIdentity.has_value()) out.UseManagedIdentity = *raw.UseManagedIdentity;
  std::string bucket = raw.BucketName;
  if (Given(raw.BucketNameSuffix)) bucket += "-" + *raw.BucketNameSuffix;
  if (Given(raw.BucketNamePrefix)) bucket = *raw.BucketNamePrefix + "-" + bucket;
  out.BucketName = std::move(bucket);
  return out;
}

}  // namespace tarvex::apis
