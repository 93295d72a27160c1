#include "catalog/cog_center.h"

#include <fmt/format.h>

#include "apis/manifest.h"
#include "catalog/creation.h"
#include "catalog/url_check.h"
#include "catalog/values.h"
#include "config/raw_config.h"

namespace tarvex::catalog {
namespace {

constexpr std::string_view kProduct = config::kCogCenter;

// Any of the four external-Tandrel settings makes the section a standalone
// configuration; the metering key and Pell Center URLs alone do not.
bool isStandaloneConfig(const config::RawCogCenter& section) {
  return !section.TandrelURL.empty() || !section.IdentityServerURL.empty() ||
         !section.TandrelCertFilePath.empty() || !section.IdentityCertFilePath.empty();
}

// The certificate paths only decide whether the configuration exists; the
// chart receives them by other means.
apis::ExternalConfiguration fromRawExternalConfig(const config::RawCogCenter& section) {
  apis::ExternalConfiguration ext;
  ext.TandrelURL = section.TandrelURL;
  if (ext.TandrelURL.empty() || ext.TandrelURL.back() != '/') ext.TandrelURL += '/';
  ext.IdentityServerURL = section.IdentityServerURL;
  ext.MeteringAPIKey = section.MeteringAPIKey;
  ext.PellCenterURLs = section.PellCenterURLs;
  return ext;
}

util::Error emptyField(std::string_view key) {
  return util::Errorf("field \"{}\" of product {} cannot be empty in an external tandrel configuration", key,
                      kProduct);
}

}  // namespace

util::Status CogCenterHandler::MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const {
  TARVEX_ASSIGN_OR_RETURN(auto record, OwnRecord<apis::CogCenter>(product, kProduct));
  apis::CogCenter& r = *record;
  const config::RawCogCenter section = raw.CogCenter.value_or(config::RawCogCenter{});

  r.ExternalObjectStorage = CreateObjectStorage(
      raw, section.ExternalObjectStorage,
      {"tarvex-fs-cogcenter", fmt::format("merging external object configurations for {}", kProduct),
       "cogcenter.externalObject"});
  r.SQLConnectionString = raw.GetJDBCSQLConnectionString("FerroSuite_CogCenter", section.SQLConnectionString);
  if (r.SQLConnectionString.empty()) {
    return util::Errorf("SQL connection string cannot be empty for product: {}", kProduct);
  }
  if (isStandaloneConfig(section)) r.ExternalConfiguration = fromRawExternalConfig(section);
  LogCreated(fmt::format("created {} product", kProduct), "cogcenter", r);
  return util::Ok();
}

extensions::ErrorList CogCenterHandler::ValidateRawConfig(const config::RawConfig& raw) const {
  extensions::ErrorList errors;
  if (!raw.CogCenter.has_value() || !raw.CogCenter->Enabled.value_or(false)) return errors;
  const auto& section = *raw.CogCenter;
  if (!isStandaloneConfig(section)) return errors;

  if (section.TandrelURL.empty()) {
    errors.push_back(emptyField("tandrel_url"));
  } else if (auto problem = CheckURLField(section.TandrelURL, "tandrel_url", kProduct)) {
    errors.push_back(*problem);
  }
  if (section.IdentityServerURL.empty()) {
    errors.push_back(emptyField("identity_server_url"));
  } else if (auto problem = CheckURLField(section.IdentityServerURL, "identity_server_url", kProduct)) {
    errors.push_back(*problem);
  }
  if (section.TandrelCertFilePath.empty()) errors.push_back(emptyField("tandrel_cert_file_path"));
  if (section.IdentityCertFilePath.empty()) errors.push_back(emptyField("identity_cert_file_path"));
  return errors;
}

util::Result<std::vector<extensions::ValuePath>> CogCenterHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.CogCenter.has_value()) return out;
  const auto& record = *manifest.CogCenter;
  LogWriting(record);
  out.push_back(AppEnabled("cogcenter"));
  out.push_back(EncodedUserInput({"cogcenter", "sqlConnectionString"}, record.SQLConnectionString));
  if (record.ExternalConfiguration.has_value()) {
    const auto& ext = *record.ExternalConfiguration;
    out.push_back({encoding::Node::Bool(true),
                   {"global", "applications", "apps", "cogcenter", "standalone", "enabled"}});
    out.push_back(UserInput({"cogcenter", "tandrelUrl"}, encoding::Node::String(ext.TandrelURL)));
    out.push_back(
        UserInput({"cogcenter", "identityServerUrl"}, encoding::Node::String(ext.IdentityServerURL)));
    out.push_back(EncodedUserInput({"cogcenter", "meteringApiKey"}, ext.MeteringAPIKey));
  }
  LogWrote(record.Name(), out);
  return out;
}

extensions::ErrorList CogCenterHandler::ValidateUpdate(const apis::Product& desired,
                                                       const apis::Product& live) const {
  extensions::ErrorList errors;
  const auto* d = dynamic_cast<const apis::CogCenter*>(&desired);
  const auto* l = dynamic_cast<const apis::CogCenter*>(&live);
  if (d == nullptr || l == nullptr) {
    errors.push_back(
        util::Errorf("cannot compare {} with {} for product {}", desired.Name(), live.Name(), kProduct));
    return errors;
  }
  // A running Cog Center cannot move between the suite's own Tandrel and an
  // external one.
  if (l->ExternalConfiguration.has_value() && !d->ExternalConfiguration.has_value()) {
    errors.push_back(util::Errorf("cannot remove external configuration for product {}", kProduct));
  }
  if (!l->ExternalConfiguration.has_value() && d->ExternalConfiguration.has_value()) {
    errors.push_back(util::Errorf("cannot add external configuration for product {}", kProduct));
  }
  return errors;
}

}  // namespace tarvex::catalog
