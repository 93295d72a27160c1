#include "transport/connection.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <charconv>
#include <ctime>
#include <vector>

#include "transport/host_lookup.h"
#include "transport/proxy.h"
#include "transport/tls_verify.h"
#include "util/base64.h"

namespace tarvex::transport {
namespace http = beast::http;
using tcp = net::ip::tcp;

std::string GoErrno(const std::string& message) {
  std::string out = message;
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z' &&
      (out.size() < 2 || !(out[1] >= 'A' && out[1] <= 'Z'))) {
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  }
  return out;
}

namespace {

std::string EndpointText(const tcp::endpoint& ep) {
  std::string addr = ep.address().to_string();
  if (ep.address().is_v6()) addr = "[" + addr + "]";
  return addr + ":" + std::to_string(ep.port());
}

std::string SSLReasonText(const boost::system::error_code& ec) {
  if (ec.category() == net::error::get_ssl_category()) {
    const char* reason = ERR_reason_error_string(static_cast<unsigned long>(ec.value()));
    if (reason != nullptr) return reason;
  }
  if (ec == net::ssl::error::stream_truncated || ec == net::error::eof) return "EOF";
  return GoErrno(ec.message());
}

// Go words a TLS alert from the peer as "remote error: tls: <alert>".
std::string AlertOrReasonText(const boost::system::error_code& ec) {
  std::string reason = SSLReasonText(ec);
  for (const char* prefix : {"sslv3 alert ", "tlsv1 alert ", "tlsv13 alert "}) {
    if (reason.rfind(prefix, 0) == 0) {
      std::string alert = reason.substr(std::string(prefix).size());
      if (alert == "unknown ca") alert = "unknown certificate authority";
      return "remote error: tls: " + alert;
    }
  }
  return reason;
}

// OpenSSL's reasons for a first record that is not TLS at all.
bool NotATLSRecord(const std::string& reason) {
  return reason == "wrong version number" || reason == "packet length too long" || reason == "http request" ||
         reason == "https proxy request";
}

// As Go decides: bytes that begin an HTTP response come from a plain-HTTP
// server; anything else that is no TLS record is just that.
std::string HandshakeFailureText(const boost::system::error_code& ec, const std::string& first_record) {
  std::string text = AlertOrReasonText(ec);
  if (!NotATLSRecord(text)) return text;
  if (first_record.rfind("HTTP/", 0) == 0) return "http: server gave HTTP response to HTTPS client";
  return "tls: first record does not look like a TLS handshake";
}

// Keeps the header of the first record the server sent (OpenSSL reports
// it before judging it), so a failed handshake can say what came.
void RecordFirstHeader(int write_p, int, int content_type, const void* buf, size_t len, SSL*, void* arg) {
  auto* first = static_cast<std::string*>(arg);
  if (write_p == 0 && content_type == SSL3_RT_HEADER && first->empty())
    first->assign(static_cast<const char*>(buf), len);
}

}  // namespace

void Connection::Shutdown() {
  auto& sock = Lowest().socket();
  if (sock.is_open()) ::shutdown(sock.native_handle(), SHUT_RDWR);
}

void TLSContext::LoadSystemRoots() {
  std::call_once(system_roots_, [this] {
    // The same places as SSL_CTX_set_default_verify_paths: SSL_CERT_FILE and
    // SSL_CERT_DIR, else OpenSSL's bundle and hashed directory. Missing
    // places are no error; verification then fails for want of a root.
    X509_STORE_set_default_paths(SSL_CTX_get_cert_store(ctx_.native_handle()));
    ERR_clear_error();
  });
}

util::Result<std::shared_ptr<TLSContext>> TLSContext::New(const TLSConfig& config) {
  std::shared_ptr<TLSContext> out(new TLSContext());
  out->config_ = config;
  net::ssl::context& ctx = out->ctx_;
  ctx.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                  net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
  boost::system::error_code ec;
  // As Go's verifier: any certificate of the pool ends a chain, so a
  // server's own certificate given as the authority (a pinned leaf) or an
  // intermediate is trusted as a root is.
  X509_STORE_set_flags(SSL_CTX_get_cert_store(ctx.native_handle()), X509_V_FLAG_PARTIAL_CHAIN);
  if (!config.Insecure) {
    if (!config.CAPEM.empty()) {
      ctx.add_certificate_authority(net::buffer(config.CAPEM), ec);
      if (ec) return util::Error::New("unable to load root certificates: unable to parse bytes as PEM block");
    } else {
      // The system's roots are read when a server's certificate first needs
      // them: OpenSSL 3 parses the whole bundle (some 140 certificates, about
      // 45 ms), which a command whose HTTPS attempt ends before any
      // certificate arrives (a plain-HTTP registry on loopback) need not pay.
      SSL_CTX_set_cert_verify_callback(
          ctx.native_handle(),
          [](X509_STORE_CTX* store_ctx, void* arg) {
            static_cast<TLSContext*>(arg)->LoadSystemRoots();
            return X509_verify_cert(store_ctx);
          },
          out.get());
    }
  }
  if (!config.CertPEM.empty() || !config.KeyPEM.empty()) {
    if (config.CertPEM.empty() || config.KeyPEM.empty()) {
      return util::Error::New("tls: client certificate and key must both be given");
    }
    ctx.use_certificate_chain(net::buffer(config.CertPEM), ec);
    if (ec) return util::Error::New("tls: failed to find any PEM data in certificate input");
    BIO* bio = BIO_new_mem_buf(config.KeyPEM.data(), static_cast<int>(config.KeyPEM.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (key == nullptr) {
      ERR_clear_error();
      return util::Error::New("tls: failed to find any PEM data in key input");
    }
    int used = SSL_CTX_use_PrivateKey(ctx.native_handle(), key);
    EVP_PKEY_free(key);
    if (used != 1 || SSL_CTX_check_private_key(ctx.native_handle()) != 1) {
      ERR_clear_error();
      return util::Error::New("tls: private key does not match public key");
    }
  }
  return out;
}

std::string IOErrorText(const boost::system::error_code& ec, const Connection& conn, const char* op) {
  if (ec == net::error::eof || ec == http::error::end_of_stream || ec == net::ssl::error::stream_truncated) {
    return "EOF";
  }
  if (ec == http::error::partial_message) return "unexpected EOF";
  // A TLS 1.3 server refuses a missing client certificate only after the
  // handshake, with an alert on the first read.
  if (ec.category() == net::error::get_ssl_category()) return AlertOrReasonText(ec);
  if (ec.category() == http::make_error_code(http::error::bad_version).category()) {
    return "net/http: malformed HTTP response: " + ec.message();
  }
  std::string prefix = std::string(op) + " tcp " + conn.local_addr + "->" + conn.remote_addr + ": ";
  if (ec == beast::error::timeout) return prefix + "i/o timeout";
  return prefix + op + ": " + GoErrno(ec.message());
}

namespace {

// Connects to host:port, trying each address in turn; the error names the
// first address that failed, as Go's serial dialer does. The lookup counts
// against the bound as the connects do.
util::Status ConnectTCP(Connection& conn, const std::string& host, const std::string& port,
                        std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  auto addresses = LookupHost(host, bound);
  if (!addresses.ok()) return util::Wrapf(addresses.error(), "dial tcp: {}");
  boost::system::error_code ec;
  unsigned port_number = 0;
  auto [end, perr] = std::from_chars(port.data(), port.data() + port.size(), port_number);
  if (perr != std::errc() || end != port.data() + port.size() || port_number > 65535)
    return util::Errorf("dial tcp: address {}: invalid port", port);
  std::optional<std::string> first_error;
  for (const auto& text : *addresses) {
    auto address = net::ip::make_address(text, ec);
    if (ec) continue;
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port_number));
    conn.tcp.emplace(conn.ioc);
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) left = std::chrono::milliseconds(1);
    if (bound.count() > 0) conn.tcp->expires_after(left);
    boost::system::error_code cec;
    conn.tcp->async_connect(endpoint, [&cec](const boost::system::error_code& e) { cec = e; });
    conn.ioc.restart();
    conn.ioc.run();
    if (!cec) {
      conn.tcp->expires_never();
      conn.tcp->socket().set_option(tcp::no_delay(true), ec);
      conn.local_addr = EndpointText(conn.tcp->socket().local_endpoint(ec));
      conn.remote_addr = EndpointText(endpoint);
      return util::Ok();
    }
    std::string why = cec == beast::error::timeout ? "i/o timeout" : "connect: " + GoErrno(cec.message());
    if (!first_error) first_error = "dial tcp " + EndpointText(endpoint) + ": " + why;
  }
  if (!first_error) first_error = "dial tcp: lookup " + host + ": no such host";
  return util::Error::New(*first_error);
}

// Asks the proxy for a tunnel to target over the stream to it (plain TCP,
// or TLS to an HTTPS proxy).
template <class Stream>
util::Status ProxyConnect(Connection& conn, Stream& stream, const ParsedURL& proxy, const ParsedURL& target,
                          const Bounds& bounds) {
  std::string req = "CONNECT " + target.HostPort() + " HTTP/1.1\r\nHost: " + target.HostPort() + "\r\n";
  if (std::string auth = ProxyAuthorization(proxy); !auth.empty()) {
    req += "Proxy-Authorization: " + auth + "\r\n";
  }
  req += "\r\n";
  // Bounded as a request is: a proxy that never answers ends the dial.
  auto ec = RunFor(conn, bounds.ReadIdle,
                   [&](auto handler) { net::async_write(stream, net::buffer(req), handler); });
  if (ec) return util::Error::New("proxyconnect tcp: " + IOErrorText(ec, conn, "write"));
  http::response_parser<http::empty_body> parser;
  parser.skip(true);  // a CONNECT answer has no body
  ec = RunFor(conn, bounds.ResponseHeader,
              [&](auto handler) { http::async_read_header(stream, conn.buffer, parser, handler); });
  if (ec == beast::error::timeout)
    return util::Error::New("proxyconnect tcp: net/http: timeout awaiting response headers");
  if (ec) return util::Error::New("proxyconnect tcp: " + IOErrorText(ec, conn, "read"));
  const auto& res = parser.get();
  if (res.result_int() != 200) {
    std::string reason(res.reason());
    return util::Error::New(reason.empty() ? "unknown status code" : reason);
  }
  conn.buffer.consume(conn.buffer.size());
  return util::Ok();
}

// The name a certificate is checked against and sent as SNI, as Go's TLS
// client takes it: without trailing dots ("alt.example." is "alt.example").
std::string VerificationName(const std::string& name) {
  std::string out = name;
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// The handshake of the TLS stream just put into the connection (to the
// server, to an HTTPS proxy, or to the server through that proxy). `host`
// is the name dialled; the configuration's server name wins over it, as in
// Go, where one TLS configuration serves the proxy and the server alike.
template <class Next>
util::Status Handshake(Connection& conn, beast::ssl_stream<Next>& stream, const std::string& host,
                       const std::shared_ptr<TLSContext>& tls, std::chrono::milliseconds bound) {
  const TLSConfig& cfg = tls->Config();
  std::string given = cfg.ServerName.empty() ? host : cfg.ServerName;
  std::string name = VerificationName(given);
  SSL* ssl = stream.native_handle();
  if (!IsIPAddress(name) && !name.empty()) SSL_set_tlsext_host_name(ssl, name.c_str());
  auto verify = std::make_shared<VerifyState>();
  if (!cfg.Insecure) {
    ConfigureVerification(ssl, name);
    stream.set_verify_mode(net::ssl::verify_peer);
    stream.set_verify_callback([verify](bool preverified, net::ssl::verify_context& ctx) {
      return RecordVerification(*verify, preverified, ctx.native_handle());
    });
  } else {
    stream.set_verify_mode(net::ssl::verify_none);
  }
  if (bound.count() > 0) conn.Lowest().expires_after(bound);
  std::string first_record;
  SSL_set_msg_callback(ssl, RecordFirstHeader);
  SSL_set_msg_callback_arg(ssl, &first_record);
  boost::system::error_code ec;
  stream.async_handshake(net::ssl::stream_base::client,
                         [&ec](const boost::system::error_code& e) { ec = e; });
  conn.ioc.restart();
  conn.ioc.run();
  SSL_set_msg_callback(ssl, nullptr);
  SSL_set_msg_callback_arg(ssl, nullptr);
  conn.Lowest().expires_never();
  if (!ec) return util::Ok();
  if (ec == beast::error::timeout) return util::Error::New("net/http: TLS handshake timeout");
  if (verify->failed)
    return util::Error::New("tls: failed to verify certificate: " + VerificationText(*verify, given));
  // The socket itself failed (a reset): named as Go names a failed read,
  // with both ends of the connection.
  if (ec.category() == boost::system::system_category())
    return util::Error::New(IOErrorText(ec, conn, "read"));
  return util::Error::New(HandshakeFailureText(ec, first_record));
}

// TLS to the server over the plain TCP connection.
util::Status HandshakeDirect(Connection& conn, const ParsedURL& target,
                             const std::shared_ptr<TLSContext>& tls, std::chrono::milliseconds bound) {
  conn.tls.emplace(std::move(*conn.tcp), tls->Native());
  conn.tcp.reset();
  return Handshake(conn, *conn.tls, target.Host, tls, bound);
}

// TLS to the server inside the tunnel through an HTTPS proxy.
util::Status HandshakeInTunnel(Connection& conn, const ParsedURL& target,
                               const std::shared_ptr<TLSContext>& tls, std::chrono::milliseconds bound) {
  conn.tunnel_tls.emplace(ProxyTLSLayer(std::move(*conn.tls)), tls->Native());
  conn.tls.reset();
  return Handshake(conn, *conn.tunnel_tls, target.Host, tls, bound);
}

// A tunnel through a SOCKS5 proxy; the target is then spoken to as if
// directly (origin-form requests, TLS end to end).
util::Status SocksDial(Connection& conn, const ParsedURL& proxy, const ParsedURL& target,
                       const Bounds& bounds) {
  std::string where = "socks connect tcp " + proxy.HostPort() + "->" + target.HostPort() + ": ";
  if (auto st = ConnectTCP(conn, proxy.Host, proxy.Port, bounds.Dial); !st.ok()) {
    return util::WrapText(st.error(), where + st.error().Message());
  }
  Socks5IO io;
  // Bounded as a request's bytes are: a proxy gone silent ends the dial.
  io.write = [&conn, &bounds](std::string_view bytes) -> util::Status {
    auto ec = RunFor(conn, bounds.ReadIdle, [&](auto handler) {
      net::async_write(*conn.tcp, net::buffer(bytes.data(), bytes.size()), handler);
    });
    if (ec) return util::Error::New(IOErrorText(ec, conn, "write"));
    return util::Ok();
  };
  io.read = [&conn, &bounds](size_t n) -> util::Result<std::string> {
    std::string out(n, '\0');
    auto ec = RunFor(conn, bounds.ReadIdle,
                     [&](auto handler) { net::async_read(*conn.tcp, net::buffer(out), handler); });
    if (ec == net::error::eof) return util::Error::New("unexpected EOF");
    if (ec) return util::Error::New(IOErrorText(ec, conn, "read"));
    return out;
  };
  return Socks5Connect(io, proxy, target.Host, target.Port);
}

}  // namespace

util::Result<std::unique_ptr<Connection>> Dial(const ParsedURL& target, const std::string& proxy_url,
                                               const std::shared_ptr<TLSContext>& tls, const Bounds& bounds) {
  auto conn = std::make_unique<Connection>();
  if (proxy_url.empty()) {
    TARVEX_RETURN_IF_ERROR(ConnectTCP(*conn, target.Host, target.Port, bounds.Dial));
    if (target.TLS()) TARVEX_RETURN_IF_ERROR(HandshakeDirect(*conn, target, tls, bounds.TLSHandshake));
    return conn;
  }
  auto proxy = ParseProxyURL(proxy_url);
  if (!proxy.ok()) return util::Wrapf(proxy.error(), "proxyconnect tcp: {}");
  if (proxy->Scheme == "socks5") {
    TARVEX_RETURN_IF_ERROR(SocksDial(*conn, *proxy, target, bounds));
    if (target.TLS()) TARVEX_RETURN_IF_ERROR(HandshakeDirect(*conn, target, tls, bounds.TLSHandshake));
    return conn;
  }
  auto st = ConnectTCP(*conn, proxy->Host, proxy->Port, bounds.Dial);
  if (!st.ok()) return util::Wrapf(st.error(), "proxyconnect tcp: {}");
  if (proxy->TLS()) {
    // The proxy is verified as the server would be: the same roots (the
    // cluster's, else the system's), skipped only for an insecure cluster.
    auto hs = HandshakeDirect(*conn, *proxy, tls, bounds.TLSHandshake);
    if (!hs.ok()) return util::Wrapf(hs.error(), "proxyconnect tcp: {}");
  }
  if (!target.TLS()) {
    conn->via_proxy_plain = true;
    return conn;
  }
  if (conn->tls) {
    TARVEX_RETURN_IF_ERROR(ProxyConnect(*conn, *conn->tls, *proxy, target, bounds));
    TARVEX_RETURN_IF_ERROR(HandshakeInTunnel(*conn, target, tls, bounds.TLSHandshake));
  } else {
    TARVEX_RETURN_IF_ERROR(ProxyConnect(*conn, *conn->tcp, *proxy, target, bounds));
    TARVEX_RETURN_IF_ERROR(HandshakeDirect(*conn, target, tls, bounds.TLSHandshake));
  }
  return conn;
}

}  // namespace tarvex::transport
