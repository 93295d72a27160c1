#pragma once

// What the server's parts share: the catalog, the store, credentials and the
// hooks a test set. Internal to the kubeserver library.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kubeserver/kube_server.h"

namespace tarvex::kubeserver {

class HttpServer;

struct TokenUser {
  std::string user;
  std::vector<std::string> groups;
};

class ServerState {
 public:
  explicit ServerState(ServerOptions opts);
  ~ServerState();

  ServerOptions options;
  ResourceCatalog catalog;
  ObjectStore store;
  KubeServer* owner = nullptr;

  testing::CertKeyPair ca;
  testing::CertKeyPair server_cert;
  testing::CertKeyPair admin_cert;
  testing::CertKeyPair forbidden_cert;
  std::string forbidden_token;
  std::string server_address;  // 127.0.0.1:PORT

  mutable std::mutex mu;  // guards everything below
  std::map<std::string, TokenUser> tokens;
  std::set<std::string> denied_users;
  Authorizer authorizer;
  AdmissionHook admission;
  std::vector<Fault> faults;
  std::vector<std::pair<ExecMatch, ExecHandler>> exec_handlers;
  std::vector<Controller> controllers;
  std::vector<RecordedRequest> requests;
  // "ns/pod/container" -> text
  std::map<std::string, std::string> pod_logs;
  // path -> (content type, body), served without authentication
  std::map<std::string, std::pair<std::string, std::string>> files;

  std::unique_ptr<HttpServer> http;
  std::thread controller_thread;
  std::shared_ptr<Watcher> controller_watcher;
  std::atomic<bool> stopping{false};
};

}  // namespace tarvex::kubeserver
