#include "dex/connector_config.h"

#include <algorithm>
#include <cctype>

#include "util/base64.h"
#include "util/strings.h"

namespace tarvex::dex {
namespace {

using encoding::KindName;
using encoding::Node;

Node EmptyRecord(const std::vector<FieldSpec>& fields);

Node EmptyValue(const FieldSpec& field) {
  switch (field.kind) {
    case FieldKind::String:
      return Node::String("");
    case FieldKind::Bool:
      return Node::Bool(false);
    case FieldKind::Int:
      return Node::Int(0);
    case FieldKind::Record:
      return EmptyRecord(field.fields);
    default:
      return Node::Null();
  }
}

Node EmptyRecord(const std::vector<FieldSpec>& fields) {
  Node record = Node::Mapping();
  for (const auto& field : fields) record.Set(field.key, EmptyValue(field));
  return record;
}

std::string TypeName(FieldKind kind) {
  switch (kind) {
    case FieldKind::String:
    case FieldKind::OptionalString:
    case FieldKind::Bytes:
      return "string";
    case FieldKind::Bool:
    case FieldKind::OptionalBool:
      return "bool";
    case FieldKind::Int:
      return "int";
    case FieldKind::StringList:
      return "list of strings";
    case FieldKind::StringMap:
      return "map of strings";
    case FieldKind::Record:
      return "record";
    case FieldKind::RecordList:
      return "list of records";
  }
  return "value";
}

util::Error Mismatch(const Node& value, const std::string& path, FieldKind kind) {
  return util::Errorf("cannot unmarshal {} into field {} of type {}", KindName(value.kind()), path,
                      TypeName(kind));
}

using util::EqualFold;

const FieldSpec* MatchField(const std::vector<FieldSpec>& fields, std::string_view key) {
  for (const auto& field : fields) {
    if (field.key == key) return &field;
  }
  for (const auto& field : fields) {
    if (EqualFold(field.key, key)) return &field;
  }
  return nullptr;
}

util::Status DecodeRecord(const std::vector<FieldSpec>& fields, const Node& value, const std::string& path,
                          const std::string& record_name, Node& target);

util::Status DecodeField(const FieldSpec& field, const Node& value, const std::string& path, Node& target) {
  // A JSON null leaves a field as it was.
  if (value.IsNull()) {
    if (field.kind == FieldKind::StringList || field.kind == FieldKind::RecordList ||
        field.kind == FieldKind::StringMap || field.kind == FieldKind::OptionalBool ||
        field.kind == FieldKind::OptionalString || field.kind == FieldKind::Bytes) {
      target = Node::Null();
    }
    return util::Ok();
  }
  switch (field.kind) {
    case FieldKind::String:
    case FieldKind::OptionalString:
      if (value.kind() != Node::Kind::String) return Mismatch(value, path, field.kind);
      target = value;
      return util::Ok();
    case FieldKind::Bytes: {
      if (value.kind() != Node::Kind::String) return Mismatch(value, path, field.kind);
      auto bytes = util::Base64Decode(value.AsString());
      if (!bytes.ok()) return util::Wrapf(bytes.error(), "field {}: {}", path);
      // Written back in the canonical form Dex itself writes.
      target = Node::String(util::Base64Encode(*bytes));
      return util::Ok();
    }
    case FieldKind::Bool:
    case FieldKind::OptionalBool:
      if (value.kind() != Node::Kind::Bool) return Mismatch(value, path, field.kind);
      target = value;
      return util::Ok();
    case FieldKind::Int:
      if (value.kind() != Node::Kind::Int) return Mismatch(value, path, field.kind);
      target = value;
      return util::Ok();
    case FieldKind::StringList: {
      if (value.kind() != Node::Kind::Sequence) return Mismatch(value, path, field.kind);
      Node list = Node::Sequence();
      for (size_t i = 0; i < value.Items().size(); ++i) {
        const Node& item = value.Items()[i];
        if (item.kind() != Node::Kind::String && !item.IsNull()) {
          return Mismatch(item, path + "[" + std::to_string(i) + "]", FieldKind::String);
        }
        list.Append(item.IsNull() ? Node::String("") : item);
      }
      target = std::move(list);
      return util::Ok();
    }
    case FieldKind::StringMap: {
      if (value.kind() != Node::Kind::Mapping) return Mismatch(value, path, field.kind);
      std::vector<Node::Entry> entries =
          target.kind() == Node::Kind::Mapping ? target.Entries() : std::vector<Node::Entry>{};
      Node map = Node::Mapping();
      for (auto& [k, v] : entries) map.Set(k, v);
      for (const auto& [k, v] : value.Entries()) {
        if (v.kind() != Node::Kind::String && !v.IsNull())
          return Mismatch(v, path + "." + k, FieldKind::String);
        map.Set(k, v.IsNull() ? Node::String("") : v);
      }
      // Go writes the keys of a map in sorted order.
      std::sort(map.MutableEntries().begin(), map.MutableEntries().end(),
                [](const Node::Entry& a, const Node::Entry& b) { return a.first < b.first; });
      target = std::move(map);
      return util::Ok();
    }
    case FieldKind::Record:
      return DecodeRecord(field.fields, value, path, path, target);
    case FieldKind::RecordList: {
      if (value.kind() != Node::Kind::Sequence) return Mismatch(value, path, field.kind);
      Node list = Node::Sequence();
      for (size_t i = 0; i < value.Items().size(); ++i) {
        Node item = EmptyRecord(field.fields);
        std::string item_path = path + "[" + std::to_string(i) + "]";
        TARVEX_RETURN_IF_ERROR(DecodeRecord(field.fields, value.Items()[i], item_path, item_path, item));
        list.Append(std::move(item));
      }
      target = std::move(list);
      return util::Ok();
    }
  }
  return util::Ok();
}

util::Status DecodeRecord(const std::vector<FieldSpec>& fields, const Node& value, const std::string& path,
                          const std::string& record_name, Node& target) {
  if (value.IsNull()) return util::Ok();
  if (value.kind() != Node::Kind::Mapping) {
    if (path.empty())
      return util::Errorf("cannot unmarshal {} into a record of type {}", KindName(value.kind()),
                          record_name);
    return Mismatch(value, path, FieldKind::Record);
  }
  for (const auto& [key, v] : value.Entries()) {
    const FieldSpec* field = MatchField(fields, key);
    if (field == nullptr) continue;
    Node* slot = target.Find(field->key);
    TARVEX_RETURN_IF_ERROR(
        DecodeField(*field, v, path.empty() ? field->key : path + "." + field->key, *slot));
  }
  return util::Ok();
}

}  // namespace

ConnectorConfig::ConnectorConfig(const ConnectorSchema& schema)
    : schema_(&schema), values_(EmptyRecord(schema.fields)) {}

util::Status ConnectorConfig::Decode(const Node& value) {
  if (schema_ == nullptr) return util::Error::New("connector configuration has no type");
  // Decode into a copy so that a failure leaves the record as it was.
  Node values = values_;
  TARVEX_RETURN_IF_ERROR(DecodeRecord(schema_->fields, value, "", schema_->record, values));
  values_ = std::move(values);
  return util::Ok();
}

const Node* ConnectorConfig::Get(std::string_view path) const {
  const Node* node = &values_;
  while (node != nullptr) {
    size_t dot = path.find('.');
    node = node->Find(std::string(path.substr(0, dot)));
    if (dot == std::string_view::npos) return node;
    path.remove_prefix(dot + 1);
  }
  return nullptr;
}

}  // namespace tarvex::dex
