#include "cmd/backup/description.h"

#include <boost/json/array.hpp>

#include "kube/objects.h"
#include "util/timestamp.h"

namespace tarvex::cmd::backup {
namespace json = boost::json;

namespace {

std::string text(const json::object& obj, std::initializer_list<std::string_view> path,
                 const char* absent = "<none>") {
  std::string v = kube::StringField(obj, path);
  return v.empty() ? absent : v;
}

std::string count(const json::object& obj, std::initializer_list<std::string_view> path) {
  return std::to_string(kube::IntField(obj, path));
}

std::string timeText(const json::object& obj, std::initializer_list<std::string_view> path) {
  std::string v = kube::StringField(obj, path);
  if (v.empty()) return "<nil>";
  auto t = util::ParseRFC3339(v);
  // A time the program cannot read is shown as Velero wrote it.
  return t.ok() ? util::FormatLocal(*t) : v;
}

// The entries of a list of texts; empty when absent.
std::vector<std::string> texts(const json::object& obj, std::initializer_list<std::string_view> path) {
  std::vector<std::string> out;
  const json::value* v = kube::Field(obj, path);
  if (v == nullptr || !v->is_array()) return out;
  for (const auto& item : v->get_array())
    if (item.is_string()) out.emplace_back(item.get_string());
  return out;
}

std::string joined(const std::vector<std::string>& values, const char* empty) {
  if (values.empty()) return empty;
  std::string out;
  for (const auto& v : values) out += (out.empty() ? "" : ", ") + v;
  return out;
}

// One row per entry, the first beside the key: a list of messages.
void addLines(std::vector<tableRow>& rows, const std::string& key, const std::vector<std::string>& values) {
  if (values.empty()) return rows.push_back({key, "<none>"});
  for (size_t i = 0; i < values.size(); ++i) rows.push_back({i == 0 ? key : "", values[i]});
}

std::string clusterResources(const json::object& obj) {
  const json::value* v = kube::Field(obj, {"spec", "includeClusterResources"});
  if (v == nullptr || !v->is_bool()) return "auto";
  return v->get_bool() ? "included" : "excluded";
}

std::string items(const json::object& obj, const char* done_field) {
  const json::value* total = kube::Field(obj, {"status", "progress", "totalItems"});
  if (total == nullptr || !total->is_int64()) return "<none>";
  return count(obj, {"status", "progress", done_field}) + " of " + std::to_string(total->get_int64());
}

// Phase, counts, what went wrong: the first rows of both descriptions.
void addOutcome(std::vector<tableRow>& rows, const json::object& obj) {
  rows.push_back({"Phase:", text(obj, {"status", "phase"}, "New")});
  rows.push_back({"Errors:", count(obj, {"status", "errors"})});
  rows.push_back({"Warnings:", count(obj, {"status", "warnings"})});
  addLines(rows, "Validation errors:", texts(obj, {"status", "validationErrors"}));
  rows.push_back({"Failure reason:", text(obj, {"status", "failureReason"})});
}

void addScope(std::vector<tableRow>& rows, const json::object& obj) {
  rows.push_back({"Included namespaces:", joined(texts(obj, {"spec", "includedNamespaces"}), "*")});
  rows.push_back({"Excluded namespaces:", joined(texts(obj, {"spec", "excludedNamespaces"}), "<none>")});
  rows.push_back({"Included resources:", joined(texts(obj, {"spec", "includedResources"}), "*")});
  rows.push_back({"Excluded resources:", joined(texts(obj, {"spec", "excludedResources"}), "<none>")});
  rows.push_back({"Cluster resources:", clusterResources(obj)});
}

}  // namespace

std::vector<tableRow> backupDescription(const json::object& backup) {
  std::vector<tableRow> rows = {{"Name:", kube::Name(backup)}, {"Namespace:", kube::NamespaceOf(backup)}};
  addOutcome(rows, backup);
  rows.push_back({"Items backed up:", items(backup, "itemsBackedUp")});
  addScope(rows, backup);
  rows.push_back({"TTL:", text(backup, {"spec", "ttl"})});
  rows.push_back({"Storage location:", text(backup, {"spec", "storageLocation"}, "<default>")});
  rows.push_back({"Started:", timeText(backup, {"status", "startTimestamp"})});
  rows.push_back({"Completed:", timeText(backup, {"status", "completionTimestamp"})});
  rows.push_back({"Expiration:", timeText(backup, {"status", "expiration"})});
  return rows;
}

std::vector<tableRow> restoreDescription(const json::object& restore) {
  std::vector<tableRow> rows = {{"Name:", kube::Name(restore)},
                                {"Namespace:", kube::NamespaceOf(restore)},
                                {"Backup:", text(restore, {"spec", "backupName"})}};
  addOutcome(rows, restore);
  rows.push_back({"Items restored:", items(restore, "itemsRestored")});
  addScope(rows, restore);
  rows.push_back({"Started:", timeText(restore, {"status", "startTimestamp"})});
  rows.push_back({"Completed:", timeText(restore, {"status", "completionTimestamp"})});
  return rows;
}

}  // namespace tarvex::cmd::backup
