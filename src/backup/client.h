#pragma once

// The backup client over its own Kubernetes connection: Velero's v1
// resources in one namespace ("velero" unless an option changes it).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "kube/client.h"
#include "kube/resource_client.h"
#include "util/clock.h"

namespace tarvex::backup {

class Client : public Interface {
 public:
  explicit Client(std::shared_ptr<kube::Client> veleroClient) : veleroClient_(std::move(veleroClient)) {}

  const std::string& Namespace() const { return namespace_; }
  void SetNamespace(std::string ns) { namespace_ = std::move(ns); }
  // What waits and polls are timed by (the system clock unless set).
  void SetClock(util::Clock& clock) { clock_ = &clock; }

  util::Status Create(const std::string& name, const std::vector<CreateOptionHandler>& handlers) override;
  util::Status DeleteBackups(const std::vector<DeleteOptionFunc>& handlers) override;
  util::Status DeleteRestores(const std::vector<DeleteRestoreOptionHandler>& handlers) override;
  util::Status Disable(const std::vector<ScheduleOptionHandler>& handlers) override;
  util::Status Enable(const std::vector<ScheduleOptionHandler>& handlers) override;
  util::Result<ListOutput> ListBackup(const std::vector<ListOptionHandler>& handlers) override;
  util::Status Restore(const std::string& name, const std::vector<RestoreOptionHandler>& handlers) override;
  util::Result<RestoreListOutput> RestoreHistory() override;
  util::Status RestoreLogs(const std::string& name,
                           const std::vector<RestoreLogsOptionHandler>& handlers) override;
  util::Result<std::vector<boost::json::object>> BackupObjects() override;
  util::Result<std::vector<boost::json::object>> RestoreObjects() override;
  util::Result<boost::json::object> BackupObject(const std::string& name) override;
  util::Result<boost::json::object> RestoreObject(const std::string& name) override;

 private:
  // Velero's v1 resource of that plural name in the client's namespace.
  kube::ResourceClient resource(const char* plural) const;
  // Nothing is created when the backup a restore names is not there.
  util::Status checkBackupExists(const std::string& restore, const std::string& backup) const;
  // Every object of the resource, oldest first; kind names it in messages.
  util::Result<std::vector<boost::json::object>> objects(const char* plural, const char* kind);
  util::Result<boost::json::object> object(const char* plural, const char* kind, const std::string& name);
  util::Status restoreLogsWrapper(const std::string& name,
                                  const std::vector<RestoreLogsOptionHandler>& handlers);

  std::shared_ptr<kube::Client> veleroClient_;
  std::string namespace_ = "velero";
  util::Clock* clock_ = &util::SystemClock();
};

// Builds the client from the connection settings, then applies the options
// in order; fails with "cannot get velero client: %w".
util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config,
                                                   const std::vector<Option>& options = {});

// The default log stream: Velero's download-request protocol (create a
// DownloadRequest, poll every 25 ms until Velero fills in its URL, fetch it
// with the certificate checked, and write the gunzipped bytes as they come).
util::Status wrapperStream(const std::string& ns, const std::string& name, const std::string& kind,
                           const restoreLogOptions& options);

// Times the client's waits by clock (tests hand in one they move).
Option WithClock(util::Clock& clock);

}  // namespace tarvex::backup
