#include "apis/manifest_encoding.h"

#include <string>

#include "apis/manifest_slots.h"
#include "encoding/node_fields.h"

namespace tarvex::apis {
namespace {

using encoding::Node;
using encoding::SetIfNotEmpty;
using encoding::SetIfPresent;
using encoding::SetIfTrue;

enum class Form { YAML, JSON };

Node ToNode(const S3& s3) {
  Node m = Node::Mapping();
  SetIfPresent(m, "Region", s3.Region);
  SetIfPresent(m, "AccessKey", s3.AccessKey);
  SetIfPresent(m, "SecretKey", s3.SecretKey);
  SetIfPresent(m, "Endpoint", s3.Endpoint);
  if (s3.Port.has_value()) m.Set("Port", Node::Int(*s3.Port));
  return m;
}

Node ToNode(const Azure& azure) {
  Node m = Node::Mapping();
  SetIfNotEmpty(m, "AccountKey", azure.AccountKey);
  SetIfNotEmpty(m, "AccountName", azure.AccountName);
  SetIfNotEmpty(m, "ClientID", azure.ClientID);
  SetIfNotEmpty(m, "BucketName", azure.BucketName);
  SetIfNotEmpty(m, "AzureFqdnSuffix", azure.AzureFqdnSuffix);
  SetIfTrue(m, "UseManagedIdentity", azure.UseManagedIdentity);
  return m;
}

Node ToNode(const ExternalObjectStorage& storage) {
  Node m = Node::Mapping();
  if (storage.S3.has_value()) m.Set("S3", ToNode(*storage.S3));
  if (storage.Azure.has_value()) m.Set("Azure", ToNode(*storage.Azure));
  return m;
}

Node ToNode(const ExternalConfiguration& ext) {
  Node m = Node::Mapping();
  SetIfNotEmpty(m, "TandrelURL", ext.TandrelURL);
  SetIfNotEmpty(m, "IdentityServerURL", ext.IdentityServerURL);
  SetIfNotEmpty(m, "MeteringAPIKey", ext.MeteringAPIKey);
  SetIfNotEmpty(m, "PellCenterURL", ext.PellCenterURLs);
  return m;
}

Node ToNode(const PlatformConnectionStrings& s) {
  Node m = Node::Mapping();
  SetIfNotEmpty(m, "Audit", s.Audit);
  SetIfNotEmpty(m, "Identity", s.Identity);
  SetIfNotEmpty(m, "Location", s.Location);
  SetIfNotEmpty(m, "MessageBus", s.MessageBus);
  SetIfNotEmpty(m, "OrganizationManagement", s.OrganizationManagement);
  SetIfNotEmpty(m, "ResourceCatalogService", s.ResourceCatalogService);
  return m;
}

// An optional record: left out when absent, or written as null when the form
// always writes the key.
template <class T>
void SetRecord(Node& m, const std::string& key, const std::optional<T>& value, bool always) {
  if (value.has_value()) {
    m.Set(key, ToNode(*value));
  } else if (always) {
    m.Set(key, Node::Null());
  }
}

void SetText(Node& m, const std::string& key, const std::string& value, bool always) {
  if (always || !value.empty()) m.Set(key, Node::String(value));
}

void SetBool(Node& m, const std::string& key, bool value, bool always) {
  if (always || value) m.Set(key, Node::Bool(value));
}

Node Encode(const CogCenter& r, Form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, false);
  SetRecord(m, "ExternalConfiguration", r.ExternalConfiguration, false);
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, false);
  return m;
}

Node Encode(const PellCenter&, Form) { return Node::Mapping(); }

Node Encode(const Quins& r, Form form) {
  Node m = Node::Mapping();
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, form == Form::JSON);
  return m;
}

Node Encode(const FsDrovlings& r, Form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, false);
  return m;
}

Node Encode(const FerroHub& r, Form form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, form == Form::JSON);
  return m;
}

Node Encode(const FerroOps& r, Form form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, form == Form::JSON);
  return m;
}

Node Encode(const TallyService& r, Form form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, form == Form::JSON);
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, false);
  return m;
}

Node Encode(const ScrivelLore& r, Form form) {
  Node m = Node::Mapping();
  bool json = form == Form::JSON;
  SetBool(m, json ? "EnableCjkOcr" : "CjkOcr", r.EnableCjkOcr, json);
  SetText(m, "DotNetSQLConnectionString", r.DotNetSQLConnectionString, json);
  SetText(m, "OdbcSQLConnectionString", r.OdbcSQLConnectionString, json);
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, json);
  return m;
}

Node Encode(const Glimmora& r, Form form) {
  Node m = Node::Mapping();
  SetText(m, form == Form::JSON ? "SQLConnectionString" : "sqlconnectionstring", r.SQLConnectionString, true);
  return m;
}

Node Encode(const Tandrel& r, Form) {
  Node m = Node::Mapping();
  SetBool(m, "EnableTestFerro", r.EnableTestFerro, false);
  SetBool(m, "EnableUpdateServer", r.EnableUpdateServer, false);
  SetText(m, "SQLConnectionString", r.SQLConnectionString, false);
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, false);
  return m;
}

Node Encode(const Platform& r, Form form) {
  Node m = Node::Mapping();
  if (form == Form::JSON || !r.PlatformConnectionStrings.AllEmpty()) {
    m.Set("SQLConnectionStrings", ToNode(r.PlatformConnectionStrings));
  }
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, false);
  return m;
}

Node Encode(const ProcessDelving& r, Form form) {
  Node m = Node::Mapping();
  SetText(m, form == Form::JSON ? "SQLConnectionString" : "sqlconnectionstring", r.SQLConnectionString, true);
  return m;
}

Node Encode(const QuilleryWeb&, Form) { return Node::Mapping(); }

Node Encode(const TaskDelving& r, Form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, false);
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, false);
  return m;
}

Node Encode(const TestWarden& r, Form) {
  Node m = Node::Mapping();
  SetText(m, "SQLConnectionString", r.SQLConnectionString, false);
  SetRecord(m, "ExternalObjectStorage", r.ExternalObjectStorage, false);
  return m;
}

// The Manifest's keys are the records' type names.
std::string RecordKey(std::string_view product) {
  static const std::pair<std::string_view, std::string_view> kKeys[] = {
      {config::kCogCenter, "CogCenter"},
      {config::kPellCenter, "PellCenter"},
      {config::kQuins, "Quins"},
      {config::kFsDrovlings, "FsDrovlings"},
      {config::kFerroHub, "FerroHub"},
      {config::kFerroOps, "FerroOps"},
      {config::kTallyService, "TallyService"},
      {config::kScrivelLore, "ScrivelLore"},
      {config::kGlimmora, "Glimmora"},
      {config::kTandrel, "Tandrel"},
      {config::kPlatform, "Platform"},
      {config::kProcessDelving, "ProcessDelving"},
      {config::kQuilleryWeb, "QuilleryWeb"},
      {config::kTaskDelving, "TaskDelving"},
      {config::kTestWarden, "TestWarden"},
  };
  for (const auto& [name, key] : kKeys) {
    if (name == product) return std::string(key);
  }
  return std::string(product);
}

Node EncodeManifest(const Manifest& manifest, Form form) {
  Node root = Node::Mapping();
  VisitProductSlots(manifest, [&](std::string_view name, const auto& slot) {
    if (slot.has_value()) root.Set(RecordKey(name), Encode(*slot, form));
  });
  return root;
}

}  // namespace

Node ManifestToYAMLNode(const Manifest& manifest) { return EncodeManifest(manifest, Form::YAML); }

Node ManifestToJSONNode(const Manifest& manifest) { return EncodeManifest(manifest, Form::JSON); }

Node ProductToJSONNode(const Product& product) {
  Node out;
  Manifest probe;  // only its slot types are used
  VisitProductSlots(probe, [&](std::string_view, auto& slot) {
    using Record = typename std::remove_reference_t<decltype(slot)>::value_type;
    if (const auto* record = dynamic_cast<const Record*>(&product)) out = Encode(*record, Form::JSON);
  });
  return out;
}

}  // namespace tarvex::apis
