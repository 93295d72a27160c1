#pragma once

// The "oidc" auth-provider of a kubeconfig user: its id-token is sent as the
// bearer token while it is valid; once it has expired, the refresh token is
// traded for new tokens at the issuer's token endpoint (found through OpenID
// discovery), and the new tokens are written back into the kubeconfig file
// that holds the user, as the Go client does.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kube/rest_config.h"
#include "util/error.h"

namespace tarvex::transport {
class HttpClient;
}

namespace tarvex::kube {

class OIDCAuthProvider {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Checks the entry ("Must provide idp-issuer-url", "Must provide
  // client-id") and prepares the issuer's client; contacts nothing. file and
  // user say where refreshed tokens are written ("" writes nothing).
  static util::Result<std::unique_ptr<OIDCAuthProvider>> New(const AuthProviderConfig& config,
                                                             const std::string& file, const std::string& user,
                                                             Clock now = std::chrono::system_clock::now);
  ~OIDCAuthProvider();

  // A valid id-token, refreshed first when the one held expires within ten
  // seconds (or cannot be read).
  util::Result<std::string> IDToken();

 private:
  OIDCAuthProvider() = default;
  util::Result<std::string> TokenEndpoint();
  util::Result<std::string> Refresh(const std::string& refresh_token);

  std::mutex mu_;
  std::map<std::string, std::string> cfg_;
  std::string file_;
  std::string user_;
  Clock now_;
  std::unique_ptr<transport::HttpClient> http_;
};

// Whether a JWT's "exp" claim lies more than ten seconds after now; an error
// when the text is no JWT ("ID Token is not a valid JWT").
util::Result<bool> IDTokenValid(const std::string& id_token, std::chrono::system_clock::time_point now);

}  // namespace tarvex::kube
