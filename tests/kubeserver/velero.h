#pragma once

// Velero inside the test API server: its v1 kinds (Backup, Restore,
// Schedule, DeleteBackupRequest, DownloadRequest, BackupStorageLocation in
// the namespace "velero") and, once started, controllers that play its
// part: Backups and Restores go through New and InProgress (with
// status.progress) to a final phase after short delays, Schedules become
// Enabled, DeleteBackupRequests delete the backups they name, and
// DownloadRequests are answered with the address of a gzip-compressed
// restore log on a loopback HTTP server (or, on request, on the API
// server's own HTTPS port, whose certificate a client does not trust).
// The test suites and tarvex-kubeserver --controllers use the same one.

#include <boost/json/object.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::testing {
class LoopbackServer;
}

namespace tarvex::kubeserver {

class KubeServer;

// Registers Velero's v1 kinds and the namespace "velero".
void RegisterVeleroKinds(KubeServer& server);

// A Backup or Restore as the API server would hold it after Velero's work;
// the controllers leave it as it is.
boost::json::object VeleroObject(const std::string& kind, const std::string& name, const std::string& phase,
                                 const std::string& created, const std::string& started = "",
                                 const std::string& ended = "");

// The signature in the query of every download address handed out, as an
// object store signs them (a credential a client must not print).
inline constexpr const char* kVeleroDownloadSignature = "5ec2e75160a7";

class Velero {
 public:
  // Called on the controller thread just before a Backup or Restore gets its
  // final phase; false leaves it unfinished (the hook may delete it).
  using BeforeFinish = std::function<bool(KubeServer& server, const std::string& name)>;

  struct Options {
    std::chrono::milliseconds step{20};  // between two phases
    int64_t total_items = 8;
    // A finished restore without a log of its own (SetRestoreLog) gets one
    // written as Velero writes them; otherwise its log answers 404.
    bool write_restore_logs = false;
  };

  explicit Velero(KubeServer& server) : Velero(server, Options()) {}
  Velero(KubeServer& server, Options options);
  ~Velero();
  Velero(const Velero&) = delete;
  Velero& operator=(const Velero&) = delete;

  // Registers the kinds and controllers and starts the log server.
  util::Status Start();

  // The phase the named Backup or Restore ends in (default Completed).
  void SetFinalPhase(const std::string& name, const std::string& phase);
  // Phases the named resource passes through after InProgress, before its
  // final one ("WaitingForPluginOperations", "Finalizing").
  void SetLaterPhases(const std::string& name, std::vector<std::string> phases);
  void SetBeforeFinish(BeforeFinish hook);
  // What the log of that restore holds.
  void SetRestoreLog(const std::string& restore, const std::string& text);
  // The bytes the log server sends for that restore, as they are (already
  // compressed, or not gzip at all).
  void SetRestoreLogBody(const std::string& restore, const std::string& body);
  // The log server answers for that restore with this status and body.
  void SetRestoreLogError(const std::string& restore, int status, std::string body);
  // Later DownloadRequests get an HTTPS URL on the API server's port.
  void ServeLogsOverUntrustedHTTPS();

 private:
  void Step(const std::string& kind, const boost::json::object& obj);
  void AnswerDownload(const boost::json::object& request);

  KubeServer& server_;
  Options options_;
  std::unique_ptr<testing::LoopbackServer> logs_;
  std::mutex mu_;
  std::map<std::string, std::string> final_phase_;
  std::map<std::string, std::vector<std::string>> later_phases_;
  // What the log server sends for each restore, compressed as it goes out.
  std::map<std::string, std::string> logs_by_restore_;
  std::map<std::string, std::pair<int, std::string>> log_errors_;
  BeforeFinish before_finish_;
  bool https_ = false;
};

}  // namespace tarvex::kubeserver
