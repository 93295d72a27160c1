#pragma once

// A stand-in Kubernetes API server on a loopback HTTPS port, for tests and
// for trying the tool by hand: discovery, in-memory objects with watches,
// server-side apply, Table printing, exec over WebSocket, client-certificate
// and bearer-token users, and hooks a test sets while it runs.
//
//   KubeServer server;
//   ASSERT_TRUE(server.Start().ok());
//   server.Seed(json::parse(R"({"apiVersion":"v1","kind":"Pod",...})"));
//   server.WriteKubeconfig(dir / "kubeconfig");

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kubeserver/hooks.h"
#include "kubeserver/object_store.h"
#include "kubeserver/resource_catalog.h"
#include "support/cert_gen.h"
#include "util/error.h"

namespace tarvex::kubeserver {

struct ServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0 picks a free port
  // Watch events kept for resuming; older versions get 410 Expired.
  size_t history_limit = 20000;
  // default, kube-system, kube-public and kube-node-lease, as on a new cluster
  bool system_namespaces = true;
  std::string git_version = "v1.32.0";
};

// One request as the server saw it, for tests that check what a client sent.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query
  std::string user;    // empty when unauthenticated
  std::string content_type;
  std::string accept;
  std::string body;
  int status = 0;
};

class ServerState;

class KubeServer {
 public:
  // The user the default kubeconfig and AdminCert() belong to (group system:masters).
  static constexpr const char* kAdminUser = "kubeserver-admin";
  // A built-in user with a client certificate and token who may do nothing.
  static constexpr const char* kForbiddenUser = "kubeserver-nobody";

  explicit KubeServer(ServerOptions options = {});
  ~KubeServer();
  KubeServer(const KubeServer&) = delete;
  KubeServer& operator=(const KubeServer&) = delete;

  // Makes the certificates, binds the port and serves on background threads.
  util::Status Start();
  // Ends every connection and watch; also done by the destructor.
  void Stop();

  uint16_t Port() const;
  std::string Url() const;  // https://127.0.0.1:PORT

  // --- credentials ---
  const testing::CertKeyPair& CA() const;
  const testing::CertKeyPair& AdminCert() const;
  // A client certificate for user (CN) with groups (O), signed by the CA.
  util::Result<testing::CertKeyPair> IssueClientCert(const std::string& user,
                                                     const std::vector<std::string>& groups = {});
  // Bearer token for user; tokens are compared in constant time.
  void AddToken(const std::string& token, const std::string& user,
                const std::vector<std::string>& groups = {});
  // The token and client certificate of kForbiddenUser.
  std::string ForbiddenToken() const;
  const testing::CertKeyPair& ForbiddenCert() const;
  // Every request of user is answered 403 Forbidden.
  void DenyUser(const std::string& user);
  // Replaces the default authorizer (which allows all but denied users).
  void SetAuthorizer(Authorizer authorizer);
  // A kubeconfig (YAML) with the CA, the server URL and the admin's client
  // certificate; with token non-empty the user authenticates by that token
  // instead.
  std::string Kubeconfig(const std::string& token = "") const;
  // The same for a certificate of another user.
  std::string KubeconfigForCert(const testing::CertKeyPair& cert, const std::string& user) const;
  // Writes Kubeconfig(token) to path, readable by the owner only.
  util::Status WriteKubeconfig(const std::string& path, const std::string& token = "") const;

  // --- kinds and objects ---
  ResourceCatalog& Catalog();
  ObjectStore& Store();
  // Adds a custom resource kind to discovery and storage.
  void RegisterResource(ResourceType type);
  // Creates one object, or every object of a List or a JSON array; a
  // metadata.creationTimestamp an object brings is kept.
  util::Status Seed(const boost::json::value& objects);
  // Creates an object, found by its apiVersion and kind.
  // keep_creation_timestamp: as Seed does.
  util::Result<boost::json::object> CreateObject(const boost::json::object& object,
                                                 bool keep_creation_timestamp = false);
  util::Result<boost::json::object> GetObject(const std::string& api_version, const std::string& kind,
                                              const std::string& ns, const std::string& name);
  util::Result<std::vector<boost::json::object>> ListObjects(const std::string& api_version,
                                                             const std::string& kind,
                                                             const std::string& ns = "");
  util::Result<boost::json::object> UpdateObject(const boost::json::object& object);
  // Changes an object with edit (which sees a copy); status_only writes .status only.
  util::Result<boost::json::object> ModifyObject(const std::string& api_version, const std::string& kind,
                                                 const std::string& ns, const std::string& name,
                                                 const ObjectStore::Edit& edit, bool status_only = false);
  util::Result<boost::json::object> DeleteObject(const std::string& api_version, const std::string& kind,
                                                 const std::string& ns, const std::string& name);

  // --- hooks (thread-safe; they apply to requests from then on) ---
  void SetAdmission(AdmissionHook hook);
  void AddController(Controller controller);
  void AddFault(Fault fault);
  void ClearFaults();
  // Handlers are tried newest first; an exec no handler matches ends with
  // exit code 126 and a message on standard error.
  void AddExecHandler(ExecMatch match, ExecHandler handler);
  // What GET .../pods/NAME/log answers for container (empty: any container).
  void SetPodLogs(const std::string& ns, const std::string& pod, const std::string& container,
                  std::string text);
  // Serves body at path (GET, no authentication, like a pre-signed download
  // URL); returns the full URL.
  std::string ServeFile(const std::string& path, std::string body,
                        const std::string& content_type = "application/octet-stream");
  // A namespace deleted while held stays Terminating until released.
  void HoldNamespace(const std::string& name);
  void ReleaseNamespace(const std::string& name);
  // Ends every client's open watch, as an API server does when it restarts
  // (the controllers keep theirs); clients resume from their last version.
  void CloseWatches();

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

 private:
  std::unique_ptr<ServerState> state_;
};

// Ready-made controllers: pods become Running and Ready after delay; a
// Deployment gets its replicas as pods (which then need PodsBecomeRunning)
// and reports them ready.
Controller PodsBecomeRunning(std::chrono::milliseconds delay);
Controller DeploymentsCreatePods(std::chrono::milliseconds delay);

}  // namespace tarvex::kubeserver
