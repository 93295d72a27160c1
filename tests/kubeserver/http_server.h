#pragma once

// The network side of the server: TLS on a loopback port, HTTP/1.1 with
// keep-alive, chunked watch streams and WebSocket exec sessions. One thread
// per connection keeps every exchange a plain blocking sequence.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kubeserver/api_handler.h"
#include "util/error.h"

namespace tarvex::kubeserver {

struct TlsMaterial {
  std::string ca_pem;  // client certificates must chain to it
  std::string cert_pem;
  std::string key_pem;
};

class HttpServer {
 public:
  using Dispatch = std::function<ApiOutcome(const HttpRequest&)>;

  static util::Result<std::unique_ptr<HttpServer>> Start(const std::string& host, uint16_t port,
                                                         const TlsMaterial& tls, Dispatch dispatch);
  ~HttpServer();

  uint16_t Port() const;
  // Stops accepting, ends every connection and waits for their threads.
  void Stop();

  struct Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvex::kubeserver
