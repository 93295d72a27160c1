#pragma once

// The steps that product observers share: reading the application's values,
// Base64 decoding, reading the product's secrets, and the debug entries.

#include <optional>
#include <string>
#include <string_view>

#include "apis/product.h"
#include "apis/storage.h"
#include "argo/application.h"
#include "argo/schemas/values.h"
#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::kube {
class TypedClient;
}

namespace tarvex::catalog {

// The observer's own record, or an error if the caller handed it another.
template <class Record>
util::Result<Record*> ObservedRecord(apis::Product& product, std::string_view observer) {
  auto* record = dynamic_cast<Record*>(&product);
  if (record == nullptr) return util::Errorf("{} observer cannot fill a {} record", observer, product.Name());
  return record;
}

// The application's Helm values read into the product's values record. An
// application without Helm values reads as empty values, which every chart
// accepts. Values that Argo CD takes from elsewhere and puts over that text
// (valuesObject, parameters, several sources) are refused rather than left
// out of the record.
// Failure: "cannot unmarshal values for <name>: <cause>", where name is the
// product name as the product's message prints it (bare or quoted).
template <class Values>
util::Result<Values> ObservedValues(const argo::ApplicationResource& app, std::string_view name) {
  if (!app.UnreadHelmValues.empty()) {
    return util::Errorf(
        "cannot unmarshal values for {}: the helm values are given in {}, which is not read; "
        "only a spec.source.helm.values text is",
        name, app.UnreadHelmValues);
  }
  auto values = argo::schemas::DecodeValues<Values>(app.HelmValues.value_or(""));
  if (!values.ok()) return util::Wrapf(values.error(), "cannot unmarshal values for {}: {}", name);
  return values;
}

// Standard Base64 of the whole text ("" gives ""); failure: "cannot decode
// b64 sql connection string for <product>: <cause>".
util::Result<std::string> DecodeB64ConnectionString(std::string_view text, std::string_view product);

// The product's storage secret into storage (left absent when there is
// none); failure: "cannot create external object configuration for
// <product>: <cause>".
util::Status ObserveStorage(const kube::TypedClient& kube, std::string_view product,
                            std::optional<apis::ExternalObjectStorage>& storage);

// The product's SQL secret into sql; failure: "cannot get sql connection
// configuration for <product>: <cause>".
util::Status ObserveSQL(const kube::TypedClient& kube, std::string_view product, std::string& sql);

bool DebugLogging();
void LogValues(std::string_view message, std::string_view field, const encoding::Node& values);

// The debug entry after decoding: the values that the record of type Values
// read, without the keys it does not know and without secrets, under field.
template <class Values>
void LogObservedValues(std::string_view message, std::string_view field,
                       const argo::ApplicationResource& app) {
  if (!DebugLogging()) return;
  LogValues(message, field, argo::schemas::KnownValues<Values>(app.HelmValues.value_or("")));
}

// The debug entry that ends an observer: the record (secrets left out) under
// the product's name.
void LogObservedProduct(std::string_view message, const apis::Product& product);

}  // namespace tarvex::catalog
