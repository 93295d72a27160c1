#include "catalog/observation.h"

#include "catalog/log_views.h"
#include "log/logger.h"
#include "secrets/product_secrets.h"
#include "util/base64.h"

namespace tarvex::catalog {

util::Result<std::string> DecodeB64ConnectionString(std::string_view text, std::string_view product) {
  auto decoded = util::Base64Decode(text);
  if (!decoded.ok()) {
    return util::Wrapf(decoded.error(), "cannot decode b64 sql connection string for {}: {}", product);
  }
  return decoded;
}

util::Status ObserveStorage(const kube::TypedClient& kube, std::string_view product,
                            std::optional<apis::ExternalObjectStorage>& storage) {
  auto read = secrets::GetExternalObjectForProduct(kube, product);
  if (!read.ok()) {
    return util::Wrapf(read.error(), "cannot create external object configuration for {}: {}", product);
  }
  storage = std::move(*read);
  return util::Ok();
}

util::Status ObserveSQL(const kube::TypedClient& kube, std::string_view product, std::string& sql) {
  auto read = secrets::GetSQLConnectionStringForProduct(kube, product);
  if (!read.ok())
    return util::Wrapf(read.error(), "cannot get sql connection configuration for {}: {}", product);
  sql = std::move(*read);
  return util::Ok();
}

bool DebugLogging() { return log::Enabled(log::Level::Debug); }

void LogValues(std::string_view message, std::string_view field, const encoding::Node& values) {
  if (!log::Enabled(log::Level::Debug)) return;
  log::Debug(message, {{std::string(field), ValuesView(values)}});
}

void LogObservedProduct(std::string_view message, const apis::Product& product) {
  if (!log::Enabled(log::Level::Debug)) return;
  log::Debug(message, {{product.Name(), ProductView(product)}});
}

}  // namespace tarvex::catalog
