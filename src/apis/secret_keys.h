#pragma once

// The one list of keys whose values carry secrets (connection strings,
// object-storage keys, the metering key, tokens): the keys of the
// Manifest's document trees and those of the charts' values records. Below
// such a key every value is secret ("SQLConnectionStrings" maps each
// platform sub-service to its connection string). The debug log leaves
// these keys out and `manifest diff` masks their values, so a key added
// here is hidden in both.

#include <span>
#include <string_view>

namespace tarvex::apis {

std::span<const std::string_view> SecretKeys();

// key is on the list as written: our own trees spell their keys exactly.
bool IsSecretKey(std::string_view key);
// key is on the list in any ASCII case: the Manifest's YAML tree spells two
// of its keys in lower case ("sqlconnectionstring").
bool IsSecretKeyIgnoringCase(std::string_view key);

// A free-form key (a chart's values hold keys no record knows) whose words
// name a secret: a connection string, an API key, a token, a secret, a
// password, an account or access key.
bool NamesASecret(std::string_view key);

}  // namespace tarvex::apis
