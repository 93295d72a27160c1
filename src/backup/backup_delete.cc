#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/velero_objects.h"
#include "log/logger.h"
#include "util/error_list.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

std::string trimSpace(const std::string& s) {
  constexpr const char* kBlanks = " \t\n\r\v\f";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool containsTrimmed(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (trimSpace(n) == name) return true;
  return false;
}

// Velero finds the requests of a backup by this label, whose value may hold
// at most 63 characters.
json::object deleteBackupRequest(const std::string& backup, const std::string& ns) {
  json::object obj;
  obj["apiVersion"] = "velero.io/v1";
  obj["kind"] = "DeleteBackupRequest";
  // A generated name: Velero keeps processed requests for a while, so a
  // fixed one would refuse a second deletion of the same backup.
  obj["metadata"] =
      json::object{{"generateName", backup + "-"},
                   {"namespace", ns},
                   {"labels", json::object{{"velero.io/backup-name", validLabelValue(backup)}}}};
  obj["spec"] = json::object{{"backupName", backup}};
  return obj;
}

}  // namespace

bool deleteOptions::contains(const std::string& name) const { return containsTrimmed(names, name); }
bool deleteRestoreOptions::contains(const std::string& name) const { return containsTrimmed(names, name); }

util::Status Client::DeleteBackups(const std::vector<DeleteOptionFunc>& handlers) {
  log::Info("start fetching all backup detail");
  deleteOptions o;
  for (const auto& h : handlers) h(o);
  auto list = ListBackup({});
  if (!list.ok()) {
    log::Error(fmt::format("backup list failed at namespace {}: {}", namespace_, list.error().Message()));
    return util::Wrapf(list.error(), "cannot fetch backup detail from namespace {}: {}", namespace_);
  }
  auto requests = resource("deletebackuprequests");
  util::ErrorList failures;
  for (const Backup& b : list->Items) {
    if (!o.all && !o.contains(b.Name)) continue;
    log::Debug("submitting backup delete request", {{"name", b.Name}, {"currentStatus", b.Status}});
    auto created = requests.Create(deleteBackupRequest(b.Name, namespace_));
    if (!created.ok()) {
      log::Error(fmt::format("backup {} deletion failed at namespace {}: {}", b.Name, namespace_,
                             created.error().Message()));
      failures.push_back(matchCustomError(created.error()));
      continue;
    }
    log::Info(fmt::format("request to delete backup {} submitted successfully", b.Name));
  }
  return util::Aggregate(failures);
}

}  // namespace tarvex::backup
