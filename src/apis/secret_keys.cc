#include "apis/secret_keys.h"

#include <algorithm>
#include <array>
#include <string>

#include "util/strings.h"

namespace tarvex::apis {
namespace {

constexpr std::array<std::string_view, 17> kSecretKeys = {
    // The Manifest's records.
    "SQLConnectionString",
    "DotNetSQLConnectionString",
    "OdbcSQLConnectionString",
    "SQLConnectionStrings",
    "MeteringAPIKey",
    "AccessKey",
    "SecretKey",
    "AccountKey",
    // The values records, as the charts spell them.
    "sqlConnectionString",
    "databaseConnectionString",
    "datamanagerConnectionString",
    "connectionStrings",
    "secrets",
    "meteringApiKey",
    "accessToken",
    "tandrelSecret",
    "krb5KeytabSecret",
};

}  // namespace

std::span<const std::string_view> SecretKeys() { return kSecretKeys; }

bool IsSecretKey(std::string_view key) {
  return std::find(kSecretKeys.begin(), kSecretKeys.end(), key) != kSecretKeys.end();
}

bool IsSecretKeyIgnoringCase(std::string_view key) {
  return std::any_of(kSecretKeys.begin(), kSecretKeys.end(),
                     [&](std::string_view k) { return util::EqualFold(k, key); });
}

bool NamesASecret(std::string_view key) {
  std::string lower(key);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::string_view word :
       {"connectionstring", "apikey", "token", "secret", "password", "accountkey", "accesskey"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarvex::apis
