#pragma once

// The configuration records of Dex's connector types, described by their
// keys: what each key holds and, for nested records, their own keys. The
// records are Dex's; these tables carry the keys Dex defines, in Dex's
// order, so that reading and writing a connector keeps every one of them.

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::dex {

enum class FieldKind {
  String,
  Bool,
  Int,
  Bytes,           // Base64 text in JSON; null when unset
  StringList,      // null when unset
  OptionalBool,    // null when unset
  OptionalString,  // null when unset
  StringMap,       // null when unset; written with sorted keys
  Record,          // always written with all its keys
  RecordList,      // null when unset; every item with all its keys
};

struct FieldSpec {
  std::string key;
  FieldKind kind;
  std::vector<FieldSpec> fields;  // Record and RecordList
};

struct ConnectorSchema {
  std::string type;    // "ldap"
  std::string record;  // "ldap.Config", for messages
  std::vector<FieldSpec> fields;
};

// The schema of a connector type (matched exactly), or nullptr.
const ConnectorSchema* FindConnectorSchema(std::string_view type);

// Every connector type that can be read, in Dex's registry order.
std::vector<std::string> ConnectorTypes();

}  // namespace tarvex::dex
