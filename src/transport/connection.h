#pragma once

// Internal to the transport module (includes Asio and Beast): one connection
// to a server, opened directly or through an HTTP CONNECT proxy, with TLS
// when the URL asks for it.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "transport/http_client.h"
#include "transport/url.h"
#include "util/error.h"

namespace tarvex::transport {

namespace net = boost::asio;
namespace beast = boost::beast;

// The TLS context of one client configuration, shared by its connections.
class TLSContext {
 public:
  static util::Result<std::shared_ptr<TLSContext>> New(const TLSConfig& config);
  net::ssl::context& Native() { return ctx_; }
  const TLSConfig& Config() const { return config_; }
  // Adds the system's roots to the context's store, once.
  void LoadSystemRoots();

 private:
  TLSContext() : ctx_(net::ssl::context::tls_client) {}
  net::ssl::context ctx_;
  TLSConfig config_;
  std::once_flag system_roots_;
};

// The TLS stream to an HTTPS proxy as the next layer of the TLS stream to
// the server inside its tunnel (Asio's TLS stream wants a lowest layer that
// Beast's does not name).
class ProxyTLSLayer {
 public:
  using Inner = beast::ssl_stream<beast::tcp_stream>;
  using executor_type = Inner::executor_type;
  using lowest_layer_type = ProxyTLSLayer;

  explicit ProxyTLSLayer(Inner&& inner) : inner_(std::move(inner)) {}
  executor_type get_executor() noexcept { return inner_.get_executor(); }
  lowest_layer_type& lowest_layer() { return *this; }
  const lowest_layer_type& lowest_layer() const { return *this; }
  Inner& inner() { return inner_; }
  // For Beast's get_lowest_layer, which walks next_layer() to the TCP stream.
  Inner& next_layer() { return inner_; }

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return inner_.async_read_some(buffers, std::forward<Handler>(handler));
  }
  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return inner_.async_write_some(buffers, std::forward<Handler>(handler));
  }
  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
    return inner_.read_some(buffers, ec);
  }
  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, boost::system::error_code& ec) {
    return inner_.write_some(buffers, ec);
  }

 private:
  Inner inner_;
};

// Closing a WebSocket through the tunnel ends the TCP connection under both
// TLS streams (found by argument-dependent lookup from Beast's teardown).
inline void teardown(beast::role_type role, ProxyTLSLayer& layer, boost::system::error_code& ec) {
  beast::websocket::teardown(role, layer.inner().next_layer().socket(), ec);
}
template <class Handler>
void async_teardown(beast::role_type role, ProxyTLSLayer& layer, Handler&& handler) {
  beast::websocket::async_teardown(role, layer.inner().next_layer().socket(), std::forward<Handler>(handler));
}

struct Connection {
  net::io_context ioc;
  std::optional<beast::tcp_stream> tcp;  // set until TLS takes it over
  // TLS to the server, or to an HTTPS proxy (for a plain-http target, or
  // until the tunnel's own TLS takes it over).
  std::optional<beast::ssl_stream<beast::tcp_stream>> tls;
  // TLS to the server inside the TLS to an HTTPS proxy.
  std::optional<beast::ssl_stream<ProxyTLSLayer>> tunnel_tls;
  beast::flat_buffer buffer;
  std::string key;               // pool key: scheme://host:port via proxy
  bool via_proxy_plain = false;  // http:// target through a proxy: absolute-form requests
  // Opened ahead and not used yet: what the server sent after the handshake
  // (TLS 1.3 session tickets) may still be unread.
  bool ahead = false;
  // Both ends as connected ("127.0.0.1:6443"): a reset or closed socket no
  // longer tells them, and errors name them.
  std::string local_addr;
  std::string remote_addr;

  beast::tcp_stream& Lowest() {
    if (tunnel_tls) return tunnel_tls->next_layer().inner().next_layer();
    return tls ? tls->next_layer() : *tcp;
  }
  // Unblocks a read or write in another thread (the descriptor stays open).
  void Shutdown();
};

// Runs one asynchronous operation on the connection's own io_context to its
// end, failing it with beast::error::timeout past `bound` (zero: none).
// Cancel still works: shutting the socket from another thread ends it.
template <class Start>
boost::system::error_code RunFor(Connection& conn, std::chrono::milliseconds bound, Start&& start) {
  boost::system::error_code ec;
  if (bound.count() > 0) {
    conn.Lowest().expires_after(bound);
  } else {
    conn.Lowest().expires_never();
  }
  start([&ec](const boost::system::error_code& e, std::size_t) { ec = e; });
  conn.ioc.restart();
  conn.ioc.run();
  conn.Lowest().expires_never();
  return ec;
}

// Opens a connection for `target`, through `proxy` ("" for none).
// Errors are the cause part of a Go client error ("dial tcp ...: connect:
// connection refused", "tls: failed to verify certificate: ...").
// Connect and handshake are bounded by `bounds`.
util::Result<std::unique_ptr<Connection>> Dial(const ParsedURL& target, const std::string& proxy,
                                               const std::shared_ptr<TLSContext>& tls, const Bounds& bounds);

// Text of a read or write failure, as Go words it ("EOF", "read tcp
// a->b: read: connection reset by peer", "read tcp a->b: i/o timeout").
std::string IOErrorText(const boost::system::error_code& ec, const Connection& conn, const char* op);

// Lower-cases the first letter of a system message as Go's syscall errors read.
std::string GoErrno(const std::string& message);

}  // namespace tarvex::transport
