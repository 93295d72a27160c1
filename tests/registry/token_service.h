#pragma once

// A small token service for a registry in token authentication: checks the
// user's Basic credentials and signs registry JWTs (ES256, with the signing
// certificate in the x5c header, which the registry verifies against its
// root certificate bundle). Serves HTTPS on 127.0.0.1.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/cert_gen.h"
#include "util/error.h"

namespace tarvex::testing {

class LoopbackServer;

struct TokenServiceOptions {
  std::string username;
  std::string password;
  std::string issuer = "tarvex-test-issuer";
  std::string service = "tarvex-test-registry";
  CertKeyPair tls;       // the HTTPS certificate
  CertKeyPair signing;   // signs the tokens; the registry trusts its certificate
  int expires_in = 300;  // seconds, as told to the client
};

class TokenService {
 public:
  explicit TokenService(TokenServiceOptions options);
  ~TokenService();

  util::Status Start();
  void Stop();
  std::string Realm() const;  // https://127.0.0.1:PORT/token

  // A token for scope, as the service would give it to the right user.
  util::Result<std::string> Mint(const std::string& scope) const;

  // The scopes asked for, in order, one entry per token request.
  std::vector<std::string> Requested() const;
  // Basic credentials that were refused.
  int Refused() const { return refused_.load(); }
  void SetExpiresIn(int seconds) { expires_in_.store(seconds); }

 private:
  TokenServiceOptions options_;
  std::unique_ptr<LoopbackServer> server_;
  mutable std::mutex mu_;
  std::vector<std::string> requested_;
  std::atomic<int> refused_{0};
  std::atomic<int> expires_in_;
};

}  // namespace tarvex::testing
