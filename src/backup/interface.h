#pragma once

// The backup client's operations: backups, restores and the periodic backup
// schedule, all as Velero v1 resources in one namespace. Every operation
// takes handlers that fill a fresh option record in list order, so that a
// later handler overrides an earlier one.

#include <boost/json/object.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/error.h"
#include "util/timestamp.h"

namespace tarvex::kube {
class Interface;
}
namespace tarvex::util {
class Clock;
}

namespace tarvex::backup {

// Velero's times may lie in any year up to 9999 (an expiry far ahead).
using Time = util::Time;

// How far Velero has got while a backup or restore is awaited: the phase
// and, where Velero reports them, the items handled and the total.
struct Progress {
  std::string Phase;
  std::optional<int64_t> ItemsDone;
  std::optional<int64_t> ItemsTotal;
  // The wait ends with this state: Velero is done with it, or the wait
  // stops without a final state (timeout, refusal, deletion, interrupt).
  bool Finished = false;
  // Set once when the wait meets a failure it retries (a list or watch that
  // failed): why. The other fields then hold the last state seen.
  std::string Retrying = {};
};
// Called on the waiting thread with every state and on every tick.
using ProgressFunc = std::function<void(const Progress&)>;

// Ends a wait early from another thread, as the user's interrupt does: the
// wait returns ErrWaitInterrupted. Firing before the wait starts ends it as
// soon as it starts.
class WaitInterrupt {
 public:
  void Fire();
  bool Fired() const;
  // For the waiting side: wake is called by Fire (at once when fired
  // already); an empty function disconnects it.
  void SetWake(std::function<void()> wake);

 private:
  mutable std::mutex mu_;
  bool fired_ = false;
  std::function<void()> wake_;
};

struct createOption {
  bool wait = false;
  std::chrono::nanoseconds ttl{};
  std::chrono::nanoseconds csiSnapshotTimeout{};
  std::vector<std::string> excludedNamespaces;
  std::vector<std::string> includedNamespaces;
  std::vector<std::string> excludedResources;
  std::vector<std::string> includedResources;
  std::optional<bool> includeClusterResources;  // absent: Velero decides
  ProgressFunc progress;
  std::chrono::nanoseconds timeout{};  // of the wait; zero: no bound
  std::shared_ptr<WaitInterrupt> interrupt;
  // When set, gives the excluded namespaces (replacing excludedNamespaces)
  // once the completion watch, if any, has listed, so that a caller's read
  // of them goes on while the list does instead of before it.
  std::function<std::vector<std::string>()> excludedNamespacesAfterList;
};
using CreateOptionHandler = std::function<void(createOption&)>;

struct backupListOption {
  std::string status;  // a phase, compared ignoring case; empty: every phase
};
using ListOptionHandler = std::function<void(backupListOption&)>;

struct deleteOptions {
  std::vector<std::string> names;
  bool all = false;
  // Some entry, trimmed of surrounding white space, equals name exactly.
  bool contains(const std::string& name) const;
};
using DeleteOptionFunc = std::function<void(deleteOptions&)>;

struct restoreOption {
  std::string backupName;
  std::vector<std::string> excludedNamespaces;
  bool wait = false;
  std::vector<std::string> includedNamespaces;
  std::vector<std::string> excludedResources;
  std::vector<std::string> includedResources;
  std::optional<bool> includeClusterResources;
  std::optional<bool> preserveNodePorts;
  ProgressFunc progress;
  std::chrono::nanoseconds timeout{};  // of the wait; zero: no bound
  std::shared_ptr<WaitInterrupt> interrupt;
};
using RestoreOptionHandler = std::function<void(restoreOption&)>;

struct deleteRestoreOptions {
  std::vector<std::string> names;
  bool all = false;
  bool contains(const std::string& name) const;
};
using DeleteRestoreOptionHandler = std::function<void(deleteRestoreOptions&)>;

struct restoreLogOptions;
// Fetches the log of (namespace, restore name, download target kind) and
// writes it to the options' output stream.
using streamHandler = std::function<util::Status(const std::string& ns, const std::string& name,
                                                 const std::string& kind, const restoreLogOptions&)>;

struct restoreLogOptions {
  std::shared_ptr<kube::Interface> kubeClient;  // connection settings for the download
  streamHandler stream;
  std::ostream* out = nullptr;  // where the log text goes
  std::chrono::nanoseconds timeout{};
  bool insecureSkipTLSVerify = false;
  std::string caCertFile;  // extra trusted certificates; empty for none
  // How long Velero may take to answer the download request; zero: one
  // minute.
  std::chrono::nanoseconds answerTimeout{};
  util::Clock* clock = nullptr;  // what the wait for the answer runs on
};
using RestoreLogsOptionHandler = std::function<void(restoreLogOptions&)>;

struct scheduleOption {
  std::string name;
  std::chrono::nanoseconds ttl{};
  std::string schedule;
  std::string prefixName;
  std::vector<std::string> excludeNamespace;
  std::chrono::nanoseconds csiSnapshotTimeout{};
  std::optional<bool> includeClusterResources;
};
using ScheduleOptionHandler = std::function<void(scheduleOption&)>;

// One listed backup; absent times were not set by Velero (yet).
struct Backup {
  std::string Name;
  std::string Status;
  std::optional<Time> Creation;    // status.startTimestamp
  std::optional<Time> Expiration;  // status.expiration
};

struct ListOutput {
  std::string Namespace;
  std::vector<Backup> Items;  // oldest resource first
};

struct Restore {
  std::string Name;
  std::string Status;
  std::optional<Time> CreationTime;    // status.startTimestamp
  std::optional<Time> CompletionTime;  // status.completionTimestamp
};

struct RestoreListOutput {
  std::string Namespace;
  std::vector<Restore> Items;  // oldest resource first
};

class Client;
// Changes the client while it is being built (NewForConfig).
using Option = std::function<void(Client&)>;
// The namespace of every Velero resource the client touches.
Option WithNamespace(std::string ns);

class Interface {
 public:
  virtual ~Interface() = default;

  // Creates the Backup; with wait, returns once Velero has finished it.
  virtual util::Status Create(const std::string& name, const std::vector<CreateOptionHandler>& handlers) = 0;
  // Asks Velero to delete the chosen backups; every failure is reported.
  virtual util::Status DeleteBackups(const std::vector<DeleteOptionFunc>& handlers) = 0;
  virtual util::Status DeleteRestores(const std::vector<DeleteRestoreOptionHandler>& handlers) = 0;
  virtual util::Status Disable(const std::vector<ScheduleOptionHandler>& handlers) = 0;
  virtual util::Status Enable(const std::vector<ScheduleOptionHandler>& handlers) = 0;
  virtual util::Result<ListOutput> ListBackup(const std::vector<ListOptionHandler>& handlers) = 0;
  virtual util::Status Restore(const std::string& name,
                               const std::vector<RestoreOptionHandler>& handlers) = 0;
  virtual util::Result<RestoreListOutput> RestoreHistory() = 0;
  virtual util::Status RestoreLogs(const std::string& name,
                                   const std::vector<RestoreLogsOptionHandler>& handlers) = 0;

  // The Velero objects themselves, as the API server holds them, for what
  // shows more than the records: oldest resource first. A failure reads
  // "cannot list backup from namespace %s: %w" as ListBackup's does.
  virtual util::Result<std::vector<boost::json::object>> BackupObjects() = 0;
  virtual util::Result<std::vector<boost::json::object>> RestoreObjects() = 0;
  // One object by name. A missing one fails with "backup NAME not found"
  // (ErrNotFound in its chain); other failures keep the cluster's text.
  virtual util::Result<boost::json::object> BackupObject(const std::string& name) = 0;
  virtual util::Result<boost::json::object> RestoreObject(const std::string& name) = 0;
};

}  // namespace tarvex::backup
