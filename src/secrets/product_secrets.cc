#include "secrets/product_secrets.h"

#include <fmt/format.h>

#include <charconv>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "kube/typed_client.h"
#include "log/logger.h"
#include "util/go_quote.h"

namespace tarvex::secrets {
namespace {

const std::map<std::string, std::string, std::less<>>& storageSecrets() {
  static const std::map<std::string, std::string, std::less<>> k{
      {"tandrel", "tandrel-external-storage-secret"},
      {"platform", "platform-external-storage-secret"},
      {"test_warden", "testwarden-external-storage-secret"},
      {"cogcenter", "cogcenter-external-storage-secret"},
      {"scrivellore", "scrivellore-external-storage-secret"},
      {"quins", "bq-external-storage-secret"},
      {"tallyservice", "tallyservice-external-storage-secret"},
      {"task_delving", "taskdelving-external-storage-secret"},
  };
  return k;
}

struct sqlSecret {
  std::string name;
  std::string key;
};

const std::map<std::string, sqlSecret, std::less<>>& sqlSecrets() {
  static const std::map<std::string, sqlSecret, std::less<>> k{
      {"tandrel", {"tandrel-secrets", "sqlConnectionString"}},
      {"cogcenter", {"cogcenter-secrets", "sqlConnectionString"}},
      {"ferro_hub", {"ferro-hub-secrets", "sqlConnectionString"}},
      {"glimmora", {"glimmora-secrets", "sqlConnectionString"}},
      {"tallyservice", {"tallyservice-secrets", "MetadataConnectionString"}},
  };
  return k;
}

constexpr const char* kPlatformSecret = "platform-service-secrets";

const std::map<std::string, std::string>& platformKeys() {
  static const std::map<std::string, std::string> k{
      {"audit", "audit.sqlConnectionString"},
      {"identity", "identity.sqlConnectionString"},
      {"location", "location.sqlConnectionString"},
      {"message-bus", "messagebus.sqlConnectionString"},
      {"organization-management", "organizationManagement.sqlConnectionString"},
      {"resource-catalog-service", "resourceCatalogService.sqlConnectionString"},
  };
  return k;
}

// The secret's data, or nothing when it does not exist (logged for product).
util::Result<std::optional<std::map<std::string, std::string>>> getSecret(const kube::TypedClient& client,
                                                                          const std::string& name,
                                                                          std::string_view product) {
  const std::string ns(kProductNamespace);
  auto secret = client.Secrets(ns).Get(name);
  if (!secret.ok()) {
    if (kube::IsNotFound(secret.error())) {
      log::Info(fmt::format("secret {} not found in namespace {}", util::GoQuote(name), util::GoQuote(ns)),
                {{"error", secret.error()}, {"product", product}});
      return std::optional<std::map<std::string, std::string>>();
    }
    return util::Wrapf(secret.error(), "cannot get secret {} from namespace {}: {}", util::GoQuote(name),
                       util::GoQuote(ns));
  }
  auto data = kube::SecretData(*secret);
  if (!data.ok()) {
    return util::Wrapf(data.error(), "cannot get secret {} from namespace {}: {}", util::GoQuote(name),
                       util::GoQuote(ns));
  }
  return std::optional<std::map<std::string, std::string>>(std::move(*data));
}

const std::string* find(const std::map<std::string, std::string>& data, const std::string& key) {
  auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

// A decimal 32-bit integer with an optional sign, nothing else around it.
std::optional<int32_t> parseInt32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<bool> parseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string PlatformConnectionStrings::ForSubChart(std::string_view sub_chart) const {
  auto it = strings_.find(std::string(sub_chart));
  return it == strings_.end() ? std::string() : it->second;
}

std::string ForSubChart(const PlatformConnectionStrings* strings, std::string_view sub_chart) {
  return strings == nullptr ? std::string() : strings->ForSubChart(sub_chart);
}

apis::S3 parseS3ExternalObjectSecret(const std::map<std::string, std::string>& data) {
  apis::S3 s3;
  if (auto* v = find(data, "ACCESSKEY")) s3.AccessKey = *v;
  if (auto* v = find(data, "SECRETKEY")) s3.SecretKey = *v;
  if (auto* v = find(data, "REGION")) s3.Region = *v;
  if (auto* v = find(data, "FQDN")) s3.Endpoint = *v;
  if (auto* v = find(data, "PORT")) {
    if (auto port = parseInt32(*v)) {
      s3.Port = *port;
    } else {
      log::Info(fmt::format("cannot parse port {}", *v));
    }
  }
  return s3;
}

apis::Azure parseAzureExternalObjectSecret(const std::map<std::string, std::string>& data) {
  apis::Azure azure;
  auto text = [&](const char* key) {
    const std::string* v = find(data, key);
    return v ? *v : std::string();
  };
  azure.AccountKey = text("ACCOUNTKEY");
  azure.AccountName = text("ACCOUNTNAME");
  azure.ClientID = text("CLIENT_ID");
  azure.AzureFqdnSuffix = text("AZURE_FQDN_SUFFIX");
  azure.BucketName = text("BUCKET");
  const std::string managed = text("USE_MANAGED_IDENTITY");
  if (auto b = parseBool(managed)) {
    azure.UseManagedIdentity = *b;
  } else {
    log::Info(fmt::format("cannot parse managed identity value: {}", managed));
  }
  return azure;
}

util::Result<std::string> GetSQLConnectionStringForProduct(const kube::TypedClient& client,
                                                           std::string_view product) {
  auto it = sqlSecrets().find(product);
  if (it == sqlSecrets().end()) {
    return util::Errorf("cannot find secret name for product {}", util::GoQuote(product));
  }
  TARVEX_ASSIGN_OR_RETURN(auto data, getSecret(client, it->second.name, product));
  if (!data.has_value()) return std::string();
  const std::string* v = find(*data, it->second.key);
  return v ? *v : std::string();
}

util::Result<std::optional<apis::ExternalObjectStorage>> GetExternalObjectForProduct(
    const kube::TypedClient& client, std::string_view product) {
  using Absent = std::optional<apis::ExternalObjectStorage>;
  auto it = storageSecrets().find(product);
  if (it == storageSecrets().end()) return Absent();
  TARVEX_ASSIGN_OR_RETURN(auto data, getSecret(client, it->second, product));
  if (!data.has_value()) return Absent();
  const auto& values = *data;
  const std::string* type = find(values, "STORAGE_TYPE");
  if (type == nullptr) {
    log::Error(fmt::format("expected key {} not found in secret {}", util::GoQuote("STORAGE_TYPE"),
                           util::GoQuote(it->second)));
    return Absent();
  }
  const std::string kind = lower(*type);
  apis::ExternalObjectStorage storage;
  if (kind == "s3") {
    storage.S3 = parseS3ExternalObjectSecret(values);
  } else if (kind == "azure") {
    storage.Azure = parseAzureExternalObjectSecret(values);
  } else {
    return Absent();
  }
  return Absent(std::move(storage));
}

util::Result<PlatformConnectionStrings> GetPlatformConnectionStrings(const kube::TypedClient& client) {
  PlatformConnectionStrings out;
  TARVEX_ASSIGN_OR_RETURN(auto data, getSecret(client, kPlatformSecret, "platform"));
  if (!data.has_value()) return out;
  for (const auto& [sub_chart, key] : platformKeys()) {
    if (const std::string* v = find(*data, key)) {
      out.Set(sub_chart, *v);
    } else {
      log::Info(fmt::format("expected key {} not found in secret {}", util::GoQuote(key),
                            util::GoQuote(kPlatformSecret)));
    }
  }
  return out;
}

}  // namespace tarvex::secrets
