#pragma once

// The REST side of the server, free of any networking: a parsed HTTP request
// in, what to answer out (a response, a watch to stream, an exec session to
// run, or a connection to drop).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kubeserver/body_stream.h"
#include "kubeserver/hooks.h"
#include "kubeserver/object_store.h"

namespace tarvex::kubeserver {

class ServerState;

struct HttpRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  // Set from a client certificate the TLS layer verified against the CA.
  bool has_client_cert = false;
  std::string cert_common_name;
  std::vector<std::string> cert_organizations;

  std::string Header(const std::string& lower_name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is what this writes, sent while it is written.
  std::shared_ptr<BodyStream> stream;
};

struct ApiOutcome {
  enum class Kind { kRespond, kDrop, kWatch, kExec };
  Kind kind = Kind::kRespond;
  HttpResponse response;

  // kWatch: stream encode(event) for each event until deadline; call done at the end.
  std::shared_ptr<Watcher> watcher;
  std::chrono::steady_clock::time_point deadline;
  std::function<std::string(const WatchEvent&)> encode;
  std::function<void()> done;

  // kExec: upgrade to a WebSocket speaking protocol, then run handler.
  ExecRequest exec;
  std::string protocol;
  ExecHandler handler;
  bool read_stdin = false;
};

ApiOutcome HandleRequest(ServerState& state, const HttpRequest& request);

}  // namespace tarvex::kubeserver
