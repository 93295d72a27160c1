#pragma once

// The disaster-recovery settings that drive the periodic backups, read from
// the secret "disaster-recovery-config" in "velero".

#include <chrono>
#include <string>
#include <vector>

#include "kube/typed_client.h"
#include "util/error.h"

namespace tarvex::secrets {

struct DRConfig {
  std::string ScheduleName;                       // SCHEDULEDEFAULTNAME
  std::chrono::nanoseconds BackupRetentionTTL{};  // RETENTION
  std::string ScheduleCronExpr;                   // SCHEDULEEXPR
  // BACKUPPREFIXNAME, with "-" appended when it is not empty.
  std::string BackupNamePrefix;
  // EXCLUDENAMESPACE cut at ",", each piece trimmed, empty pieces dropped.
  std::vector<std::string> ExcludeNamespaces;
};

// Reads the settings; values are trimmed of surrounding white space. A
// missing secret or key, or a RETENTION that is no duration, is an error and
// the record is then not to be used.
util::Result<DRConfig> GetBackupConfig(const kube::TypedClient& client);

}  // namespace tarvex::secrets
