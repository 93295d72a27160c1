#pragma once

// A stand-in for Velero inside the test API server: its v1 kinds, and
// controllers that move Backups and Restores through New and InProgress
// (with status.progress) to a final phase after short delays, delete the
// backups that DeleteBackupRequests name, and answer DownloadRequests with
// the URL of a gzip-compressed restore log on a loopback HTTP server (or,
// on request, on the API server's own HTTPS port, whose certificate the
// system does not trust).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kubeserver/kube_server.h"

namespace tarvex::testing {

class LoopbackServer;

// Registers Backup, DeleteBackupRequest, Restore, Schedule and
// DownloadRequest (velero.io/v1) and the namespace "velero".
void RegisterVeleroKinds(kubeserver::KubeServer& server);

// A Backup or Restore as the API server would hold it after Velero's work;
// the stand-in's controllers leave it as it is.
boost::json::object VeleroObject(const std::string& kind, const std::string& name, const std::string& phase,
                                 const std::string& created, const std::string& started = "",
                                 const std::string& ended = "");

// The signature in the query of every download address handed out.
inline constexpr const char* kDownloadSignature = "5ec2e75160a7";

class FakeVelero {
 public:
  // Called on the controller thread just before a Backup or Restore gets its
  // final phase; false leaves it unfinished (the hook may delete it).
  using BeforeFinish = std::function<bool(kubeserver::KubeServer& server, const std::string& name)>;

  struct Options {
    std::chrono::milliseconds step{20};  // between two phases
    int64_t total_items = 8;
  };

  explicit FakeVelero(kubeserver::KubeServer& server) : FakeVelero(server, Options()) {}
  FakeVelero(kubeserver::KubeServer& server, Options options);
  ~FakeVelero();

  // Registers the kinds and controllers and starts the log server.
  void Start();

  // The phase the named Backup or Restore ends in (default Completed).
  void SetFinalPhase(const std::string& name, const std::string& phase);
  // Phases the named resource passes through after InProgress, before its
  // final one ("WaitingForPluginOperations", "Finalizing").
  void SetLaterPhases(const std::string& name, std::vector<std::string> phases);
  void SetBeforeFinish(BeforeFinish hook);
  // What the log of that restore holds; a restore without one answers 404.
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

  kubeserver::KubeServer& server_;
  Options options_;
  std::unique_ptr<LoopbackServer> logs_;
  std::mutex mu_;
  std::map<std::string, std::string> final_phase_;
  std::map<std::string, std::vector<std::string>> later_phases_;
  std::map<std::string, std::string> logs_by_restore_;
  std::map<std::string, std::pair<int, std::string>> log_errors_;
  BeforeFinish before_finish_;
  bool https_ = false;
};

}  // namespace tarvex::testing
