#include "transport/websocket.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <exception>

#include "transport/connection.h"
#include "transport/header_fields.h"
#include "transport/proxy.h"

namespace tarvex::transport {
namespace websocket = beast::websocket;

namespace {

template <class Next>
class WebSocketImpl : public WebSocket {
 public:
  WebSocketImpl(std::unique_ptr<Connection> conn, Next&& next)
      : conn_(std::move(conn)), ws_(std::move(next)) {}

  // The upgrade is a request like any other and its answer is bounded as
  // one; the stream that follows may stay quiet (exec output).
  util::Status Upgrade(const ParsedURL& target, const WebSocketRequest& request,
                       std::chrono::milliseconds bound) {
    std::string protocols;
    for (const auto& p : request.Protocols) protocols += (protocols.empty() ? "" : ", ") + p;
    auto headers = request.Headers;
    ws_.set_option(websocket::stream_base::decorator([headers, protocols](websocket::request_type& req) {
      req.set(beast::http::field::user_agent, "tarvexctl");
      for (const auto& [k, v] : headers) req.set(k, v);
      if (!protocols.empty()) req.set(beast::http::field::sec_websocket_protocol, protocols);
    }));
    websocket::response_type res;
    boost::system::error_code ec;
    bool default_port = (target.TLS() && target.Port == "443") || (!target.TLS() && target.Port == "80");
    std::string host = target.Host.find(':') != std::string::npos ? "[" + target.Host + "]" : target.Host;
    auto& lowest = beast::get_lowest_layer(ws_);
    if (bound.count() > 0) lowest.expires_after(bound);
    ws_.async_handshake(res, default_port ? host : target.HostPort(), target.Target,
                        [&ec](const boost::system::error_code& e) { ec = e; });
    conn_->ioc.restart();
    conn_->ioc.run();
    lowest.expires_never();
    if (ec == beast::error::timeout) return util::Error::New("net/http: timeout awaiting response headers");
    if (ec) {
      if (res.result_int() != 0 && res.result_int() != 101) {
        Response r;
        r.StatusCode = static_cast<int>(res.result_int());
        for (const auto& f : res)
          r.Headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        r.Body = res.body();
        std::string text = "unable to upgrade connection: " + std::string(res.reason());
        return util::Error::FromDetail(std::make_shared<UpgradeFailure>(text, std::move(r)));
      }
      return util::Error::New(IOErrorText(ec, *conn_, "read"));
    }
    protocol_ = std::string(res[beast::http::field::sec_websocket_protocol]);
    ws_.binary(true);
    ws_.read_message_max(0);  // exec output may be large
    return util::Ok();
  }

  const std::string& Protocol() const override { return protocol_; }

  util::Status Write(const std::string& message) override {
    boost::system::error_code ec;
    ws_.write(net::buffer(message), ec);
    if (ec) return util::Error::New(IOErrorText(ec, *conn_, "write"));
    return util::Ok();
  }

  util::Result<bool> Read(std::string* message) override {
    beast::flat_buffer buf;
    boost::system::error_code ec;
    ws_.read(buf, ec);
    if (ec == websocket::error::closed) return false;
    if (ec) return util::Error::New(IOErrorText(ec, *conn_, "read"));
    *message = beast::buffers_to_string(buf.data());
    return true;
  }

  void Close() override {
    boost::system::error_code ec;
    if (ws_.is_open()) ws_.close(websocket::close_code::normal, ec);
  }

 private:
  std::unique_ptr<Connection> conn_;
  websocket::stream<Next> ws_;
  std::string protocol_;
};

}  // namespace

namespace {

util::Result<std::unique_ptr<WebSocket>> Open(const ClientOptions& options, const WebSocketRequest& request) {
  auto fail = [&](const util::Error& cause) {
    if (cause.As<UpgradeFailure>() != nullptr) return cause;
    return util::WrapText(cause, "Get \"" + RedactedURL(request.URL) + "\": " + cause.Message());
  };
  auto target = ParseURL(request.URL);
  if (!target.ok()) return fail(target.error());
  for (const auto& [k, v] : request.Headers) {
    auto st = CheckHeaderField(k, v);
    if (!st.ok()) return fail(st.error());
  }
  for (const auto& p : request.Protocols) {
    auto st = CheckHeaderField("Sec-WebSocket-Protocol", p);
    if (!st.ok()) return fail(st.error());
  }
  if (auto st = CheckHeaderField("Host", target->HostPort()); !st.ok()) return fail(st.error());
  if (target->Scheme == "ws") target->Scheme = "http";
  if (target->Scheme == "wss") target->Scheme = "https";
  auto tls = TLSContext::New(options.TLS);
  if (!tls.ok()) return fail(tls.error());
  std::string proxy = options.ProxyURL;
  if (proxy.empty() && options.UseEnvironmentProxy) {
    auto from_env = ProxyFromEnvironment(*target);
    if (!from_env.ok()) return fail(from_env.error());
    proxy = std::move(*from_env);
  }
  if (!target->TLS() && !proxy.empty()) {
    // A plain upgrade cannot go through a forwarding proxy; tunnel instead.
    return fail(util::Error::New("websocket over a plain-http proxy is not supported"));
  }
  auto conn = Dial(*target, proxy, *tls, options.Limits);
  if (!conn.ok()) return fail(conn.error());
  // The streams move out of the connection but their moved-from shells stay
  // in it, so they go before the io_context they were made on (a stream
  // left on this frame would outlive it when the upgrade fails).
  Connection& c = **conn;
  if (c.tunnel_tls) {
    using Tunnel = beast::ssl_stream<ProxyTLSLayer>;
    auto ws = std::make_unique<WebSocketImpl<Tunnel>>(std::move(*conn), std::move(*c.tunnel_tls));
    auto st = ws->Upgrade(*target, request, options.Limits.ResponseHeader);
    if (!st.ok()) return fail(st.error());
    return std::unique_ptr<WebSocket>(std::move(ws));
  }
  if (c.tls) {
    auto ws = std::make_unique<WebSocketImpl<beast::ssl_stream<beast::tcp_stream>>>(std::move(*conn),
                                                                                    std::move(*c.tls));
    auto st = ws->Upgrade(*target, request, options.Limits.ResponseHeader);
    if (!st.ok()) return fail(st.error());
    return std::unique_ptr<WebSocket>(std::move(ws));
  }
  auto ws = std::make_unique<WebSocketImpl<beast::tcp_stream>>(std::move(*conn), std::move(*c.tcp));
  auto st = ws->Upgrade(*target, request, options.Limits.ResponseHeader);
  if (!st.ok()) return fail(st.error());
  return std::unique_ptr<WebSocket>(std::move(ws));
}

}  // namespace

util::Result<std::unique_ptr<WebSocket>> DialWebSocket(const ClientOptions& options,
                                                       const WebSocketRequest& request) {
  // The edge of Beast and Asio: what they throw fails this dial only.
  try {
    return Open(options, request);
  } catch (const std::exception& e) {
    return util::Errorf("Get \"{}\": net/http: {}", RedactedURL(request.URL), e.what());
  }
}

}  // namespace tarvex::transport
