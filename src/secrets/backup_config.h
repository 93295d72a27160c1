#pragma once

// The disaster-recovery settings that drive the periodic backups, read from
// the secret "disaster-recovery-config" in "velero".

#include <chrono>
#include <ostream>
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

// A key of the secret that could not be used, and the value used instead.
struct DRConfigWarning {
  std::string Key;
  std::string Reason;   // "not in the secret", the Base64 or duration error
  std::string Default;  // the value taken instead, written as the key holds it
  util::Error Cause;    // what GetBackupConfig reports for it
};

struct DRConfigKeys {
  // Every usable key as configured, the others at their defaults.
  DRConfig Config;
  std::vector<DRConfigWarning> Unusable;  // in the order the keys are read

  // One line "Warning: disaster-recovery-config: KEY: REASON; using DEFAULT"
  // for each unusable key among keys (those the caller uses).
  void WriteWarnings(std::ostream& err, const std::vector<std::string>& keys) const;
};

// Reads each key on its own, so that one that is missing, not Base64 or (for
// RETENTION) no duration leaves the others as configured. Fails only when
// the secret cannot be read.
util::Result<DRConfigKeys> ReadBackupConfigKeys(const kube::TypedClient& client, const DRConfig& defaults);

// Reads the settings; values are trimmed of surrounding white space. A
// missing secret or key, or a RETENTION that is no duration, is an error and
// the record is then not to be used.
util::Result<DRConfig> GetBackupConfig(const kube::TypedClient& client);

}  // namespace tarvex::secrets
