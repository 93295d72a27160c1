#pragma once

// What a test can plug into the server: admission checks, controllers that
// act on objects after a delay, injected faults and exec handlers.

#include <boost/json/object.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kubeserver/api_status.h"
#include "kubeserver/resource_catalog.h"

namespace tarvex::kubeserver {

class KubeServer;

struct AdmissionRequest {
  std::string operation;  // CREATE, UPDATE, DELETE
  ResourceType type;
  std::string ns;
  std::string name;
  std::string user;
  // The object as sent (CREATE, UPDATE) or as stored (DELETE).
  boost::json::object object;
};

// nullopt admits; a status refuses the request with that status.
using AdmissionHook = std::function<std::optional<ApiStatus>(const AdmissionRequest&)>;

// Who is asking for what; an authorizer returns false to answer 403.
struct AccessRequest {
  std::string user;
  std::vector<std::string> groups;
  std::string verb;  // get, list, watch, create, update, patch, delete, deletecollection
  std::string group;
  std::string resource;
  std::string subresource;
  std::string ns;
  std::string name;
};
using Authorizer = std::function<bool(const AccessRequest&)>;

// Runs on the server's controller thread, after delay, for each event on
// objects of group/plural whose type is in events.
struct Controller {
  std::string group;
  std::string plural;
  std::vector<std::string> events = {"ADDED"};
  std::chrono::milliseconds delay{0};
  std::function<void(KubeServer& server, const std::string& event, const boost::json::object& object)> run;
};

// Matches requests whose method (empty: any) and path (prefix of the path
// without query) fit; then delays, fails with status or drops the connection.
struct Fault {
  std::string method;
  std::string path_prefix;
  std::chrono::milliseconds delay{0};
  int status = 0;  // 0: no injected failure
  std::string message = "injected fault";
  bool drop_connection = false;
  int times = -1;  // how many requests it hits; -1 for all
};

struct ExecRequest {
  std::string ns;
  std::string pod;
  std::string container;
  std::vector<std::string> command;
  bool tty = false;
  bool has_stdin = false;
  // All of standard input, when the client sent some.
  std::string stdin_data;
};

struct ExecResult {
  std::string stdout_data;
  std::string stderr_data;
  int exit_code = 0;
  std::chrono::milliseconds delay{0};
};

using ExecHandler = std::function<ExecResult(const ExecRequest&)>;

// Which exec calls a handler answers: empty fields match anything; command
// matches when it is a prefix of the call's command.
struct ExecMatch {
  std::string ns;
  std::string pod;
  std::vector<std::string> command;
  // When set and the client sends standard input, the handler runs once the
  // input has ended (v5 clients signal it) and sees it in stdin_data;
  // otherwise it runs at once and the input is ignored, as an interactive
  // client may never close it.
  bool read_stdin = false;
};

}  // namespace tarvex::kubeserver
