#pragma once

// An HTTPS forward proxy on a loopback port for tests: TLS with the given
// certificate, then CONNECT tunnels to loopback (the target's port on
// 127.0.0.1, whatever host it names), and absolute-form
// requests ("GET http://127.0.0.1:8080/x") forwarded as they came. It
// records what each client asked for, so a test can tell the proxy was used
// and what credentials it was shown.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "util/error.h"

namespace tarvex::testing {

class TLSProxy {
 public:
  TLSProxy(std::string cert_pem, std::string key_pem);
  ~TLSProxy();
  TLSProxy(const TLSProxy&) = delete;
  TLSProxy& operator=(const TLSProxy&) = delete;

  util::Status Start();
  void Stop();
  std::string Url() const;  // https://127.0.0.1:PORT
  int Port() const { return loop_.port(); }
  // Connections whose TLS handshake ended (a client refusing our
  // certificate ends it early, and asks nothing).
  int Handshakes() const;
  std::vector<std::string> Targets() const;      // CONNECT targets and absolute URLs, in order
  std::vector<std::string> AuthHeaders() const;  // Proxy-Authorization values ("" for none)

 private:
  void Serve(int fd);

  std::string cert_pem_, key_pem_;
  void* ctx_ = nullptr;
  AcceptLoop loop_;
  mutable std::mutex mu_;
  int handshakes_ = 0;
  std::vector<std::string> targets_;
  std::vector<std::string> auth_;
};

}  // namespace tarvex::testing
