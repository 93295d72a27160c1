#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/velero_objects.h"
#include "log/logger.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

std::string optionalText(const std::optional<bool>& v) { return v ? (*v ? "true" : "false") : "<nil>"; }

// The record with its field names, as the debug entries show it.
std::string describe(const scheduleOption& o) {
  std::string excluded;
  for (const auto& n : o.excludeNamespace) excluded += (excluded.empty() ? "" : " ") + n;
  return fmt::format(
      "{{name:{} ttl:{} schedule:{} prefixName:{} excludeNamespace:[{}] csiSnapshotTimeout:{} "
      "includeClusterResources:{}}}",
      o.name, durationText(o.ttl), o.schedule, o.prefixName, excluded, durationText(o.csiSnapshotTimeout),
      optionalText(o.includeClusterResources));
}

json::object scheduleObject(const std::string& ns, const scheduleOption& o) {
  json::object templ;
  setList(templ, "excludedNamespaces", o.excludeNamespace);
  templ["ttl"] = durationText(o.ttl);
  templ["csiSnapshotTimeout"] = durationText(o.csiSnapshotTimeout);
  if (o.includeClusterResources) templ["includeClusterResources"] = *o.includeClusterResources;
  json::object obj;
  obj["apiVersion"] = "velero.io/v1";
  obj["kind"] = "Schedule";
  obj["metadata"] = json::object{{"name", o.prefixName + o.name}, {"namespace", ns}};
  obj["spec"] = json::object{{"schedule", o.schedule}, {"template", std::move(templ)}};
  return obj;
}

}  // namespace

util::Status Client::Enable(const std::vector<ScheduleOptionHandler>& handlers) {
  scheduleOption o;
  for (const auto& h : handlers) h(o);
  log::Debug(fmt::format("executing enable method with options: {}\n", describe(o)));
  auto created = resource("schedules").Create(scheduleObject(namespace_, o));
  if (created.ok()) return util::Ok();
  log::Error(fmt::format("enable backup failed at namespace {}: {}", namespace_, created.error().Message()));
  const util::Error& mapped = matchCustomError(created.error());
  if (mapped.SameAs(ErrAlreadyExists())) return util::Error::New("the periodic backup already enabled");
  return util::Wrapf(mapped, "unable to enable backup: {}");
}

util::Status Client::Disable(const std::vector<ScheduleOptionHandler>& handlers) {
  scheduleOption o;
  for (const auto& h : handlers) h(o);
  log::Debug(fmt::format("executing disable method with options: {}\n", describe(o)));
  auto deleted = resource("schedules").Delete(o.prefixName + o.name);
  if (deleted.ok()) return util::Ok();
  log::Error(fmt::format("disable backup failed at namespace {}: {}", namespace_, deleted.error().Message()));
  const util::Error& mapped = matchCustomError(deleted.error());
  if (mapped.SameAs(ErrNotFound())) return util::Error::New("the periodic backup already disabled");
  return util::Wrapf(mapped, "unable to disable backup: {}");
}

}  // namespace tarvex::backup
