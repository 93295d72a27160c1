#pragma once

// The products' connection strings and object-storage settings, as the
// installation keeps them in secrets of the suite's namespace "tarvex". A
// missing secret is normal (a product installed without external storage has
// none): it is logged and reads as empty, never as an error.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "apis/storage.h"
#include "util/error.h"

namespace tarvex::kube {
class TypedClient;
}

namespace tarvex::secrets {

// The namespace every product secret lives in.
inline constexpr std::string_view kProductNamespace = "tarvex";

// The platform's connection strings by sub-service name, as its secret holds
// them.
class PlatformConnectionStrings {
 public:
  // The stored string of sub_chart (a name of apis::GetAllPlatformSubcharts),
  // or "" when the secret did not hold it.
  std::string ForSubChart(std::string_view sub_chart) const;
  void Set(const std::string& sub_chart, std::string value) { strings_[sub_chart] = std::move(value); }
  bool Empty() const { return strings_.empty(); }

 private:
  std::map<std::string, std::string> strings_;
};

// ForSubChart of an absent record: "".
std::string ForSubChart(const PlatformConnectionStrings* strings, std::string_view sub_chart);

// The product's SQL connection string. A product without such a secret is
// the error "cannot find secret name for product %q"; a missing secret or
// key gives "".
util::Result<std::string> GetSQLConnectionStringForProduct(const kube::TypedClient& client,
                                                           std::string_view product);

// The product's external object storage, or nothing: for a product without a
// storage secret (no request is made), a missing secret, a secret without
// "STORAGE_TYPE" (logged at error level) or of a type other than s3 and
// azure (any case).
util::Result<std::optional<apis::ExternalObjectStorage>> GetExternalObjectForProduct(
    const kube::TypedClient& client, std::string_view product);

// The platform's per-sub-service strings; a missing secret gives an empty
// record.
util::Result<PlatformConnectionStrings> GetPlatformConnectionStrings(const kube::TypedClient& client);

// How a storage secret's data turns into settings; they never fail, and log
// the values they cannot parse (neither is secret).
apis::S3 parseS3ExternalObjectSecret(const std::map<std::string, std::string>& data);
apis::Azure parseAzureExternalObjectSecret(const std::map<std::string, std::string>& data);

}  // namespace tarvex::secrets
