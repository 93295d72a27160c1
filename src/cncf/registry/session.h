#pragma once

// Internal to the registry client: the requests of one call. It settles
// the scheme once (HTTPS, and plain HTTP only for a loopback host whose
// HTTPS attempt failed), learns the registry's challenge, and answers it on
// every request: Basic credentials, or a token for the request's scope.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cncf/registry/challenge.h"
#include "cncf/registry/client.h"
#include "cncf/registry/reference.h"

namespace tarvex::cncf::registry {

// What a client's first successful Ping settled (the scheme and the
// registry's challenge), so that the client's later calls need not ask
// again. Safe to use from several threads.
class settledScheme {
 public:
  // Whether a Ping settled them; if so, copies them out.
  bool Get(std::string& base, Challenge& challenge) const;
  void Set(const std::string& base, const Challenge& challenge);

 private:
  mutable std::mutex mu_;
  bool set_ = false;
  std::string base_;
  Challenge challenge_;
};

struct sessionConfig {
  RegistryRef registry;
  const std::string& username;
  const std::string& password;
  transport::HttpClient& http;
  TokenCache& tokens;
  const ClientOptions& options;
  settledScheme& settled;
};

class session {
 public:
  explicit session(sessionConfig config) : c_(std::move(config)) {}

  // GET /v2/ over HTTPS, then over plain HTTP when the host is loopback
  // and HTTPS failed. Once successful, later calls return at once, and so
  // do those of the client's later sessions: a challenge that changes in
  // between is learnt again from the 401 of the request it refuses.
  util::Status Ping();

  // One request on the registry, after Ping: target is the path and query
  // ("/v2/app/tags/list"), scope the token scope it needs. A 401 answered
  // with a fresh token or changed challenge is sent once more. Any status is
  // returned; failures are those of the connection or of authentication.
  util::Result<transport::Response> Do(const std::string& method, const std::string& target,
                                       const std::string& scope, std::vector<transport::Header> headers = {});

  // "https://host:port" or "http://host:port".
  const std::string& BaseURL() const { return base_; }

 private:
  util::Result<std::optional<std::string>> authorization(const std::string& scope, bool fresh);
  util::Result<std::string> fetchToken(const std::string& scope);
  bool mayCarryCredentials(const std::string& url) const;

  sessionConfig c_;
  std::string base_;
  bool pinged_ = false;
  Challenge challenge_;  // empty scheme: the registry asked for nothing
};

}  // namespace tarvex::cncf::registry
