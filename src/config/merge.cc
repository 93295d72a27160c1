#include "config/merge.h"

#include <string>
#include <vector>

#include "config/raw_config_fields.h"

namespace tarvex::config {
namespace {

void Merge(std::string& e, const std::string& l) {
  if (!l.empty()) e = l;
}

void Merge(bool& e, bool l) { e = l; }

void Merge(std::vector<std::string>& e, const std::vector<std::string>& l) {
  if (!l.empty()) e = l;
}

void Merge(std::optional<bool>& e, const std::optional<bool>& l) {
  if (l.has_value()) e = l;
}

void Merge(std::optional<std::string>& e, const std::optional<std::string>& l) {
  if (!l.has_value()) return;
  if (!e.has_value() || !l->empty()) e = l;
}

void Merge(std::optional<int32_t>& e, const std::optional<int32_t>& l) {
  if (!l.has_value()) return;
  if (!e.has_value() || *l != 0) e = l;
}

// Every record merges field by field through its field list; an optional
// one as the rules for sections say.
template <FieldRecord Record>
void Merge(Record& e, const Record& l);

template <FieldRecord Record>
void Merge(std::optional<Record>& e, const std::optional<Record>& l) {
  if (!l.has_value()) return;
  if (!e.has_value()) {
    e = l;
    return;
  }
  Merge(*e, *l);
}

template <FieldRecord Record>
void Merge(Record& e, const Record& l) {
  ForEachField<Record>([&](const auto& field) { Merge(e.*field.member, l.*field.member); });
}

}  // namespace

void MergeRawConfig(RawConfig& e, const RawConfig& l) { Merge(e, l); }

void MergeRawObjectStorage(RawExternalObjectStorage& earlier, const RawExternalObjectStorage& later) {
  Merge(earlier, later);
}

std::optional<RawExternalObjectStorage> MergeRawObjectStorageConfig(
    const std::optional<RawExternalObjectStorage>& global,
    const std::optional<RawExternalObjectStorage>& product) {
  if (!global.has_value()) return DeepCopy(product);
  RawExternalObjectStorage merged = global->DeepCopy();
  if (product.has_value()) Merge(merged, *product);
  return merged;
}

}  // namespace tarvex::config
