#include "catalog/log_views.h"

#include <string_view>

#include "apis/manifest_encoding.h"
#include "apis/secret_keys.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_reader.h"

namespace tarvex::catalog {
namespace {

using encoding::Node;

void StripSecrets(Node& node) {
  if (node.kind() != Node::Kind::Mapping) return;
  auto& entries = node.MutableEntries();
  std::erase_if(entries, [](const Node::Entry& e) { return apis::IsSecretKey(e.first); });
  for (auto& entry : entries) StripSecrets(entry.second);
}

std::string Compact(const Node& node) {
  encoding::JSONOptions options;
  options.indent = 0;
  options.escape_html = false;
  std::string text = encoding::ToJSON(node, options);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void SetOptional(Node& m, const char* key, const std::optional<std::string>& v) {
  if (v.has_value()) m.Set(key, Node::String(*v));
}

void SetOptional(Node& m, const char* key, const std::optional<bool>& v) {
  if (v.has_value()) m.Set(key, Node::Bool(*v));
}

// Chart keys are free-form: beside the known ones, a key is judged by the
// words in it.
bool IsSecretValuesKey(std::string_view key) { return apis::IsSecretKey(key) || apis::NamesASecret(key); }

Node WithoutSecretValues(const Node& node) {
  if (node.kind() == Node::Kind::Sequence) {
    Node out = Node::Sequence();
    for (const Node& item : node.Items()) out.Append(WithoutSecretValues(item));
    return out;
  }
  if (node.kind() != Node::Kind::Mapping) return node;
  Node out = Node::Mapping();
  for (const auto& [key, value] : node.Entries()) {
    if (!IsSecretValuesKey(key)) out.Set(key, WithoutSecretValues(value));
  }
  return out;
}

}  // namespace

std::string ValuesView(std::string_view helm_values) {
  auto tree = encoding::ParseYAML(helm_values);
  if (!tree.ok()) return "null";
  return ValuesView(*tree);
}

std::string ValuesView(const encoding::Node& values) { return Compact(WithoutSecretValues(values)); }

std::string RawStorageView(const std::optional<config::RawExternalObjectStorage>& storage) {
  if (!storage.has_value()) return "null";
  const auto& s = *storage;
  Node m = Node::Mapping();
  SetOptional(m, "enabled", s.Enabled);
  SetOptional(m, "create_bucket", s.CreateBucket);
  SetOptional(m, "storage_type", s.StorageType);
  SetOptional(m, "fqdn", s.Fqdn);
  if (s.Port.has_value()) m.Set("port", Node::Int(*s.Port));
  SetOptional(m, "region", s.Region);
  SetOptional(m, "use_instance_profile", s.UseInstanceProfile);
  SetOptional(m, "use_managed_identity", s.UseManagedIdentity);
  SetOptional(m, "bucket_name_prefix", s.BucketNamePrefix);
  SetOptional(m, "bucket_name_suffix", s.BucketNameSuffix);
  m.Set("bucket_name", Node::String(s.BucketName));
  SetOptional(m, "azure_fqdn_suffix", s.AzureFqdnSuffix);
  SetOptional(m, "account_name", s.AccountName);
  SetOptional(m, "client_id", s.ClientID);
  return Compact(m);
}

std::string ProductView(const apis::Product& product) {
  Node node = apis::ProductToJSONNode(product);
  StripSecrets(node);
  return Compact(node);
}

}  // namespace tarvex::catalog
