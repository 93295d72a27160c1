#pragma once

// A small HTTP/1.1 server on a loopback port for transport tests: plain or
// TLS (optionally asking for client certificates), one thread per
// connection, a handler that answers each request with raw response bytes.
// Also a CONNECT proxy that tunnels to loopback targets.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/error.h"

namespace tarvex::testing {

struct RawRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string client_cert_cn;  // CN of the verified client certificate
  int connection = 0;          // 1 for the first connection, 2 for the next...
};

// The raw bytes of a response; close ends the connection after it.
struct RawResponse {
  std::string bytes;
  bool close = false;
};

using Handler = std::function<RawResponse(const RawRequest&)>;

// A complete response with Content-Length.
RawResponse MakeResponse(int status, const std::string& body,
                         const std::string& content_type = "application/json",
                         const std::vector<std::pair<std::string, std::string>>& headers = {});
// A chunked response of the given pieces, closing the connection afterwards.
RawResponse MakeChunkedResponse(int status, const std::vector<std::string>& chunks,
                                const std::string& content_type = "application/json");

struct ServerOptions {
  bool tls = true;
  std::string cert_pem;
  std::string key_pem;
  std::string client_ca_pem;         // when set, client certificates are asked for
  bool require_client_cert = false;  // and a client without one is refused
  bool ipv6 = false;                 // listen on [::1] instead of 127.0.0.1
  // When set, written as soon as a connection is accepted, which is then
  // closed (a server speaking another protocol).
  std::string greeting;
};

// Accepts connections on a free loopback port and serves each on a thread
// of its own until Stop: what the servers and proxies below share.
class AcceptLoop {
 public:
  ~AcceptLoop() { Stop(); }
  // serve gets each connection with its number, counted from 1 in the
  // order of accepting.
  util::Status Start(std::function<void(int fd, int number)> serve, bool ipv6 = false);
  // Ends the accepting, shuts every open connection and joins its thread.
  void Stop();
  int port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  // Set once Stop began; tunnels poll it to end.
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
};

class LoopbackServer {
 public:
  LoopbackServer(ServerOptions options, Handler handler);
  ~LoopbackServer();

  util::Status Start();
  void Stop();
  int Port() const { return loop_.port(); }
  std::string Url() const;  // https://127.0.0.1:PORT or https://[::1]:PORT (http:// without TLS)
  int Connections() const { return loop_.accepted(); }
  std::vector<RawRequest> Requests() const;

 private:
  void Serve(int fd, int number);

  ServerOptions options_;
  Handler handler_;
  void* ssl_ctx_ = nullptr;
  mutable std::mutex mu_;
  std::vector<RawRequest> requests_;
  AcceptLoop loop_;
};

// A forward proxy that answers CONNECT host:port by tunnelling.
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  util::Status Start();
  void Stop();
  std::string Url() const;                       // http://127.0.0.1:PORT
  std::vector<std::string> Targets() const;      // the CONNECT targets seen
  std::vector<std::string> AuthHeaders() const;  // Proxy-Authorization values seen

 private:
  void Serve(int fd);
  AcceptLoop loop_;
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
  std::vector<std::string> auth_;
};

// A SOCKS5 proxy (RFC 1928) that tunnels CONNECTs to loopback ports; with a
// user name set it insists on that user and password (RFC 1929).
class Socks5Proxy {
 public:
  Socks5Proxy(std::string user = "", std::string password = "");
  ~Socks5Proxy();
  util::Status Start();
  void Stop();
  std::string Url() const;                   // socks5://127.0.0.1:PORT
  std::vector<std::string> Targets() const;  // "host:port" as the client named them

 private:
  void Serve(int fd);
  std::string user_, password_;
  AcceptLoop loop_;
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
};

// data as one gzip member, as a server that compresses its answers sends it.
std::string Gzip(const std::string& data);

}  // namespace tarvex::testing
