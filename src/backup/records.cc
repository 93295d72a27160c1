#include "backup/records.h"

#include "backup/list_reader.h"
#include "encoding/json_writer.h"
#include "kube/objects.h"
#include "util/timestamp.h"

namespace tarvex::backup {
namespace {

std::optional<Time> timeField(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto t = util::ParseRFC3339(text);
  if (!t.ok()) return std::nullopt;
  return *t;
}

void setText(encoding::Node& node, const char* key, const std::string& value) {
  if (!value.empty()) node.Set(key, encoding::Node::String(value));
}

void setTime(encoding::Node& node, const char* key, const std::optional<Time>& value) {
  if (value) node.Set(key, encoding::Node::String(util::FormatRFC3339(*value)));
}

}  // namespace

Backup backupRecord(const listedObject& backup) {
  return Backup{backup.name, backup.phase, timeField(backup.startTimestamp), timeField(backup.expiration)};
}

Restore restoreRecord(const listedObject& restore) {
  return Restore{restore.name, restore.phase, timeField(restore.startTimestamp),
                 timeField(restore.completionTimestamp)};
}

namespace {

listedObject listedFrom(const boost::json::object& obj) {
  listedObject o;
  o.name = kube::Name(obj);
  o.creationTimestamp = kube::StringField(obj, {"metadata", "creationTimestamp"});
  o.phase = kube::StringField(obj, {"status", "phase"});
  o.startTimestamp = kube::StringField(obj, {"status", "startTimestamp"});
  o.expiration = kube::StringField(obj, {"status", "expiration"});
  o.completionTimestamp = kube::StringField(obj, {"status", "completionTimestamp"});
  return o;
}

}  // namespace

Backup backupRecordOf(const boost::json::object& backup) { return backupRecord(listedFrom(backup)); }

Restore restoreRecordOf(const boost::json::object& restore) { return restoreRecord(listedFrom(restore)); }

std::string logJSON(const encoding::Node& record) {
  encoding::JSONOptions compact;
  compact.indent = 0;
  compact.escape_html = false;
  std::string text = encoding::ToJSON(record, compact);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

encoding::Node ListOutputNode(const ListOutput& list) {
  encoding::Node out = encoding::Node::Mapping();
  out.Set("Namespace", encoding::Node::String(list.Namespace));
  encoding::Node items = encoding::Node::Sequence();
  for (const Backup& b : list.Items) {
    encoding::Node item = encoding::Node::Mapping();
    setText(item, "name", b.Name);
    setText(item, "status", b.Status);
    setTime(item, "creation", b.Creation);
    setTime(item, "expiration", b.Expiration);
    items.Append(std::move(item));
  }
  out.Set("items", std::move(items));
  return out;
}

encoding::Node RestoreListOutputNode(const RestoreListOutput& list) {
  encoding::Node out = encoding::Node::Mapping();
  out.Set("Namespace", encoding::Node::String(list.Namespace));
  encoding::Node items = encoding::Node::Sequence();
  for (const Restore& r : list.Items) {
    encoding::Node item = encoding::Node::Mapping();
    setText(item, "name", r.Name);
    setText(item, "status", r.Status);
    setTime(item, "start_time", r.CreationTime);
    setTime(item, "completion_time", r.CompletionTime);
    items.Append(std::move(item));
  }
  out.Set("items", std::move(items));
  return out;
}

}  // namespace tarvex::backup
