#include "kubeserver/table.h"

#include <boost/json/array.hpp>
#include <ctime>

#include "kubeserver/object_store.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

struct Column {
  std::string name;
  std::string type;
  std::string format;
  std::string description;
};

const json::value* At(const json::object& o, std::initializer_list<const char*> path) {
  const json::value* cur = nullptr;
  const json::object* obj = &o;
  for (const char* p : path) {
    if (obj == nullptr) return nullptr;
    auto it = obj->find(p);
    if (it == obj->end()) return nullptr;
    cur = &it->value();
    obj = cur->is_object() ? &cur->get_object() : nullptr;
  }
  return cur;
}

int64_t IntAt(const json::object& o, std::initializer_list<const char*> path) {
  const json::value* v = At(o, path);
  return v != nullptr && v->is_int64() ? v->get_int64() : 0;
}

std::string TextAt(const json::object& o, std::initializer_list<const char*> path) {
  const json::value* v = At(o, path);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : "";
}

std::vector<Column> Columns(const ResourceType& t) {
  Column name{
      "Name", "string", "name",
      "Name must be unique within a namespace. Is required when creating resources, although some "
      "resources may allow a client to request the generation of an appropriate name automatically. Name "
      "is primarily intended for creation idempotence and configuration definition. Cannot be updated."};
  Column age{"Age", "string", "",
             "CreationTimestamp is a timestamp representing the server time when this object was created."};
  if (t.group.empty() && t.plural == "pods") {
    return {name,
            {"Ready", "string", "", "The aggregate readiness state of this pod for accepting traffic."},
            {"Status", "string", "", "The aggregate status of the containers in this pod."},
            {"Restarts", "string", "", "The number of times the containers in this pod have been restarted."},
            age};
  }
  if (t.group.empty() && (t.plural == "nodes" || t.plural == "namespaces")) {
    return {name, {"Status", "string", "", "The status of the " + t.kind + "."}, age};
  }
  if (t.group == "apps" && t.plural == "deployments") {
    return {name,
            {"Ready", "string", "", "Number of the pod with ready state"},
            {"Up-to-date", "string", "", "Total number of non-terminated pods targeted by this deployment."},
            {"Available", "string", "", "Total number of available pods."},
            age};
  }
  return {name, age};
}

json::array Cells(const ResourceType& t, const json::object& o) {
  std::string name = TextAt(o, {"metadata", "name"});
  std::string age = HumanAge(TextAt(o, {"metadata", "creationTimestamp"}));
  if (t.group.empty() && t.plural == "pods") {
    int64_t total = 0;
    if (auto* c = At(o, {"spec", "containers"}); c != nullptr && c->is_array()) {
      total = static_cast<int64_t>(c->get_array().size());
    }
    int64_t ready = 0;
    int64_t restarts = 0;
    if (auto* cs = At(o, {"status", "containerStatuses"}); cs != nullptr && cs->is_array()) {
      for (const auto& s : cs->get_array()) {
        if (!s.is_object()) continue;
        if (auto* r = s.get_object().if_contains("ready"); r != nullptr && r->is_bool() && r->get_bool())
          ++ready;
        if (auto* r = s.get_object().if_contains("restartCount"); r != nullptr && r->is_int64()) {
          restarts += r->get_int64();
        }
      }
    }
    std::string phase = TextAt(o, {"status", "phase"});
    if (!TextAt(o, {"metadata", "deletionTimestamp"}).empty()) phase = "Terminating";
    return json::array{json::string(name), json::string(std::to_string(ready) + "/" + std::to_string(total)),
                       json::string(phase), restarts, json::string(age)};
  }
  if (t.group.empty() && t.plural == "namespaces") {
    return json::array{json::string(name), json::string(TextAt(o, {"status", "phase"})), json::string(age)};
  }
  if (t.group.empty() && t.plural == "nodes") {
    std::string status = "Unknown";
    if (auto* cs = At(o, {"status", "conditions"}); cs != nullptr && cs->is_array()) {
      for (const auto& c : cs->get_array()) {
        if (c.is_object() && TextAt(c.get_object(), {"type"}) == "Ready") {
          status = TextAt(c.get_object(), {"status"}) == "True" ? "Ready" : "NotReady";
        }
      }
    }
    return json::array{json::string(name), json::string(status), json::string(age)};
  }
  if (t.group == "apps" && t.plural == "deployments") {
    int64_t replicas = At(o, {"spec", "replicas"}) != nullptr ? IntAt(o, {"spec", "replicas"}) : 1;
    return json::array{
        json::string(name),
        json::string(std::to_string(IntAt(o, {"status", "readyReplicas"})) + "/" + std::to_string(replicas)),
        IntAt(o, {"status", "updatedReplicas"}), IntAt(o, {"status", "availableReplicas"}),
        json::string(age)};
  }
  return json::array{json::string(name), json::string(age)};
}

}  // namespace

std::string HumanAge(const std::string& timestamp) {
  std::tm tm{};
  if (timestamp.empty() || strptime(timestamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm) == nullptr)
    return "<unknown>";
  int64_t secs = static_cast<int64_t>(std::time(nullptr) - timegm(&tm));
  if (secs < 0) secs = 0;
  int64_t mins = secs / 60;
  int64_t hours = secs / 3600;
  int64_t days = hours / 24;
  if (secs < 120) return std::to_string(secs) + "s";
  if (mins < 10) return std::to_string(mins) + "m" + (secs % 60 ? std::to_string(secs % 60) + "s" : "");
  if (mins < 180) return std::to_string(mins) + "m";
  if (hours < 8) return std::to_string(hours) + "h" + (mins % 60 ? std::to_string(mins % 60) + "m" : "");
  if (hours < 48) return std::to_string(hours) + "h";
  if (hours < 192) return std::to_string(days) + "d" + (hours % 24 ? std::to_string(hours % 24) + "h" : "");
  if (days < 365 * 2) return std::to_string(days) + "d";
  return std::to_string(days / 365) + "y" + (days % 365 ? std::to_string(days % 365) + "d" : "");
}

json::object TableRow(const ResourceType& type, const json::object& item, TableObjects include) {
  json::object row;
  row["cells"] = Cells(type, item);
  if (include == TableObjects::kObject) {
    row["object"] = item;
  } else if (include == TableObjects::kMetadata) {
    json::object partial;
    partial["kind"] = "PartialObjectMetadata";
    partial["apiVersion"] = "meta.k8s.io/v1";
    auto it = item.find("metadata");
    partial["metadata"] = it != item.end() ? it->value() : json::object();
    row["object"] = std::move(partial);
  }
  return row;
}

json::object ToTable(const ResourceType& type, const std::vector<json::object>& items,
                     const TableOptions& options) {
  json::array rows;
  rows.reserve(items.size());
  for (const auto& item : items) rows.push_back(TableRow(type, item, options.include));
  return TableOfRows(type, std::move(rows), options);
}

json::object TableOfRows(const ResourceType& type, json::array rows, const TableOptions& options) {
  json::object table;
  table["kind"] = "Table";
  table["apiVersion"] = "meta.k8s.io/v1";
  json::object md;
  if (!options.resource_version.empty()) md["resourceVersion"] = options.resource_version;
  if (!options.continue_token.empty()) md["continue"] = options.continue_token;
  if (options.remaining >= 0) md["remainingItemCount"] = options.remaining;
  table["metadata"] = std::move(md);
  json::array cols;
  if (!options.no_headers) {
    for (const auto& c : Columns(type)) {
      cols.push_back(json::object{{"name", c.name},
                                  {"type", c.type},
                                  {"format", c.format},
                                  {"description", c.description},
                                  {"priority", 0}});
    }
  }
  table["columnDefinitions"] = std::move(cols);
  table["rows"] = std::move(rows);
  return table;
}

}  // namespace tarvex::kubeserver
