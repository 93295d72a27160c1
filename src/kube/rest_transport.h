#pragma once

// The requests of one connection to an API server: the base URL, the
// credentials of every request (static, from a token file, from an exec
// plugin) and the HTTP client that keeps connections alive. Shared by the
// typed, dynamic and exec clients.

#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kube/exec_credential.h"
#include "kube/oidc_auth.h"
#include "kube/rest_config.h"
#include "transport/http_client.h"
#include "transport/websocket.h"
#include "util/error.h"

namespace tarvex::kube {

class RestTransport {
 public:
  // Checks the configuration and reads its certificate files; connects to
  // nothing.
  static util::Result<std::shared_ptr<RestTransport>> New(const RestConfig& config);

  // The absolute URL of an API path ("/api/v1/nodes?limit=500").
  std::string URL(std::string_view path) const;

  // Sends a request. A response outside 200-206 becomes an API error; a
  // redirect is followed only within the same scheme, host and port (any
  // other fails, naming its target); a 429 or 5xx with Retry-After is sent again
  // after that many seconds, up to ten times.
  util::Result<transport::Response> Do(const std::string& method, const std::string& path,
                                       const std::string& body = "", const std::string& content_type = "");
  // Do, and the response body parsed as one JSON object, into the memory of
  // sp (the default heap when empty). The body text is gone once it returns.
  util::Result<boost::json::object> DoObject(const std::string& method, const std::string& path,
                                             const std::string& body = "",
                                             const std::string& content_type = "",
                                             boost::json::storage_ptr sp = {});

  // A streamed GET: on_data gets the body piece by piece. A watch may stay
  // quiet; any other stream (a list read as it arrives) fails after the
  // transport's idle bound without a byte, as a body read whole does.
  enum class Silence { kBounded, kAllowed };
  util::Status Stream(const std::string& path, const std::function<bool(std::string_view)>& on_data,
                      const transport::CancelToken& cancel, Silence silence);

  // Opens up to n connections to the server ahead of requests about to be
  // sent together (transport::HttpClient::Preconnect); returns when they
  // are made or failed, reporting nothing.
  void Preconnect(size_t n);

  // The clock of the connection's waits (RestConfig::Clock).
  util::Clock& Clock() const { return clock_; }

  // Opens a WebSocket to the path with our credentials.
  util::Result<std::unique_ptr<transport::WebSocket>> DialWebSocket(
      const std::string& path, const std::vector<std::string>& protocols);

 private:
  explicit RestTransport(RestConfig config);

  // The HTTP client and the Authorization header for the next request,
  // running the exec plugin when its credential is missing or expired.
  util::Status Prepare(std::shared_ptr<transport::HttpClient>* client, std::string* authorization);
  void ForgetCredential();
  // Authorization and impersonation headers of a request.
  std::vector<transport::Header> Headers(const std::string& authorization) const;
  util::Error RequestError(const std::string& method, const std::string& path,
                           const util::Error& cause) const;
  // The URL a response redirects the request at `from` to: none when it is
  // no redirect, an error when it leaves the scheme, host and port (or after
  // too many).
  util::Result<std::optional<std::string>> Redirect(const std::string& method, const std::string& from,
                                                    const transport::Response& res, int redirects) const;

  RestConfig config_;
  util::Clock& clock_;
  transport::ClientOptions base_options_;
  std::string url_authorization_;  // Basic from the server URL's user and password
  std::mutex mu_;
  std::shared_ptr<transport::HttpClient> http_;
  std::optional<ExecCredential> exec_cred_;
  std::unique_ptr<OIDCAuthProvider> oidc_;
};

}  // namespace tarvex::kube
