// Reading Velero's objects whole, for describe and the full list forms.

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/records.h"
#include "kube/api_error.h"
#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::backup {
namespace json = boost::json;

util::Result<std::vector<json::object>> Client::objects(const char* plural, const char* kind) {
  log::Info(fmt::format("listing {} objects from namespace {}", kind, namespace_));
  auto list = resource(plural).List();
  if (!list.ok()) {
    log::Error(fmt::format("{} list failed at namespace {}: {}", kind, namespace_, list.error().Message()));
    return util::Wrapf(matchCustomError(list.error()), "cannot list {} from namespace {}: {}", kind,
                       namespace_);
  }
  std::vector<Created<json::object>> found;
  found.reserve(list->Items.size());
  for (auto& item : list->Items) {
    if (!item.is_object()) continue;
    json::object& obj = item.get_object();
    std::string created = kube::StringField(obj, {"metadata", "creationTimestamp"});
    found.push_back({std::move(created), std::move(obj)});
  }
  return sortByCreation(std::move(found));
}

util::Result<json::object> Client::object(const char* plural, const char* kind, const std::string& name) {
  auto obj = resource(plural).Get(name);
  if (obj.ok()) return obj;
  if (kube::IsNotFound(obj.error()))
    return util::WrapText(ErrNotFound(), fmt::format("{} {} not found", kind, name));
  log::Error(
      fmt::format("{} {} get failed at namespace {}: {}", kind, name, namespace_, obj.error().Message()));
  return util::Wrapf(obj.error(), "cannot get {} {} from namespace {}: {}", kind, name, namespace_);
}

util::Result<std::vector<json::object>> Client::BackupObjects() { return objects("backups", "backup"); }
util::Result<std::vector<json::object>> Client::RestoreObjects() { return objects("restores", "restore"); }
util::Result<json::object> Client::BackupObject(const std::string& name) {
  return object("backups", "backup", name);
}
util::Result<json::object> Client::RestoreObject(const std::string& name) {
  return object("restores", "restore", name);
}

}  // namespace tarvex::backup
