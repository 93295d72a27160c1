#include "kubeserver/http_server.h"

#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/json/serialize.hpp>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex::kubeserver {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

// Responses above this size are compressed for clients that accept gzip, as
// the real server does.
constexpr size_t kGzipThreshold = 128 * 1024;

struct Peer {
  bool verified = false;
  std::string common_name;
  std::vector<std::string> organizations;
};

Peer PeerOf(SSL* ssl) {
  Peer peer;
  X509* cert = SSL_get1_peer_certificate(ssl);
  if (cert == nullptr) return peer;
  if (SSL_get_verify_result(ssl) == X509_V_OK) {
    peer.verified = true;
    X509_NAME* name = X509_get_subject_name(cert);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
      X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
      int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
      ASN1_STRING* data = X509_NAME_ENTRY_get_data(e);
      std::string value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                        static_cast<size_t>(ASN1_STRING_length(data)));
      if (nid == NID_commonName) peer.common_name = value;
      if (nid == NID_organizationName) peer.organizations.push_back(value);
    }
  }
  X509_free(cert);
  return peer;
}

std::string Chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return std::string(size) + data + "\r\n";
}

void WriteChunk(ssl::stream<tcp::socket>& stream, std::string_view data, boost::system::error_code& ec) {
  if (data.empty()) return;  // an empty chunk would end the body
  char size[32];
  int len = std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  std::array<asio::const_buffer, 3> chunk{asio::buffer(size, static_cast<size_t>(len)),
                                          asio::buffer(data.data(), data.size()), asio::buffer("\r\n", 2)};
  asio::write(stream, chunk, ec);
}

void EndChunks(ssl::stream<tcp::socket>& stream, boost::system::error_code& ec) {
  asio::write(stream, asio::buffer("0\r\n\r\n", 5), ec);
}

// Compresses a body given in pieces and sends each piece of output as a
// chunk as soon as deflate gives it, as the real server's gzip writer
// streams into its response: a client inflates the first pieces while the
// rest is still being compressed, rather than waiting for the whole of a
// large list.
class GzipChunks {
 public:
  explicit GzipChunks(ssl::stream<tcp::socket>& stream) : stream_(stream) {
    deflateInit2(&zs_, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  }
  ~GzipChunks() { deflateEnd(&zs_); }
  GzipChunks(const GzipChunks&) = delete;
  GzipChunks& operator=(const GzipChunks&) = delete;

  // last ends the compressed stream and the chunked body.
  void Write(std::string_view in, bool last, boost::system::error_code& ec) {
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs_.avail_in = static_cast<uInt>(in.size());
    for (;;) {
      zs_.next_out = reinterpret_cast<Bytef*>(out_.data());
      zs_.avail_out = static_cast<uInt>(out_.size());
      int rc = deflate(&zs_, last ? Z_FINISH : Z_NO_FLUSH);
      WriteChunk(stream_, std::string_view(out_.data(), out_.size() - zs_.avail_out), ec);
      if (ec || rc == Z_STREAM_END || rc == Z_STREAM_ERROR) break;
      // Without finishing, deflate is done with the piece once it took all
      // of it and had room to spare.
      if (!last && zs_.avail_in == 0 && zs_.avail_out != 0) return;
    }
    if (last && !ec) EndChunks(stream_, ec);
  }

 private:
  ssl::stream<tcp::socket>& stream_;
  z_stream zs_{};
  std::vector<char> out_ = std::vector<char>(32 * 1024);
};

// Sends a body that is still being written: a small one whole, as any other
// response; a large one chunked as it comes, compressed for a client that
// takes gzip.
void WriteStreamed(ssl::stream<tcp::socket>& stream, http::response<http::string_body>& res, BodyStream& body,
                   bool gzip, boost::system::error_code& ec) {
  std::string start, piece;
  bool more = true;
  while (start.size() <= kGzipThreshold && (more = body.Next(&piece))) start += piece;
  if (!more) {
    res.body() = std::move(start);
    res.prepare_payload();
    http::write(stream, res, ec);
    return;
  }
  if (gzip) res.set(http::field::content_encoding, "gzip");
  res.chunked(true);
  http::response_serializer<http::string_body> head{res};
  http::write_header(stream, head, ec);
  std::optional<GzipChunks> gz;
  if (gzip) gz.emplace(stream);
  auto send = [&](std::string_view data, bool last) {
    if (gz) {
      gz->Write(data, last, ec);
      return;
    }
    WriteChunk(stream, data, ec);
    if (last && !ec) EndChunks(stream, ec);
  };
  if (!ec) send(start, false);
  while (!ec && body.Next(&piece)) send(piece, false);
  if (!ec) send({}, true);
}

}  // namespace

struct HttpServer::Impl {
  asio::io_context ioc;
  ssl::context ctx{ssl::context::tls_server};
  tcp::acceptor acceptor{ioc};
  Dispatch dispatch;
  std::atomic<bool> stopping{false};
  std::thread accept_thread;
  uint16_t port = 0;

  struct Conn {
    std::thread thread;
    int fd = -1;
    std::atomic<bool> done{false};
  };
  std::mutex mu;
  std::list<Conn> conns;

  void AcceptLoop() {
    while (!stopping) {
      tcp::socket socket(ioc);
      boost::system::error_code ec;
      acceptor.accept(socket, ec);
      if (stopping) break;
      if (ec) continue;
      // A response leaves as a header record and then records of at most
      // 16 KiB, each smaller than the loopback MSS: with Nagle's algorithm
      // each waits for the client's (delayed) acknowledgement of the one
      // before, some 40 ms a page. The real server sends at once, too.
      socket.set_option(tcp::no_delay(true), ec);
      std::lock_guard lock(mu);
      // Finished connections are reaped here, so that a long-lived server
      // does not keep their threads.
      for (auto it = conns.begin(); it != conns.end();) {
        if (it->done) {
          it->thread.join();
          it = conns.erase(it);
        } else {
          ++it;
        }
      }
      conns.emplace_back();
      Conn& c = conns.back();
      c.fd = socket.native_handle();
      c.thread = std::thread([this, &c, s = std::move(socket)]() mutable {
        Serve(std::move(s));
        c.done = true;
      });
    }
  }

  void Serve(tcp::socket socket) {
    boost::system::error_code ec;
    ssl::stream<tcp::socket> stream(std::move(socket), ctx);
    stream.handshake(ssl::stream_base::server, ec);
    if (ec) return;
    Peer peer = PeerOf(stream.native_handle());
    beast::flat_buffer buffer;
    while (!stopping) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(256 * 1024 * 1024);
      http::read_header(stream, buffer, parser, ec);
      if (ec) break;
      // Clients such as curl hold a large body back until they are told to send it.
      if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
        asio::write(stream, asio::buffer(std::string("HTTP/1.1 100 Continue\r\n\r\n")), ec);
        if (ec) break;
      }
      http::read(stream, buffer, parser, ec);
      if (ec) break;
      http::request<http::string_body> req = parser.release();
      HttpRequest hr;
      hr.method = std::string(req.method_string());
      hr.target = std::string(req.target());
      for (const auto& field : req) {
        std::string name(field.name_string());
        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto& slot = hr.headers[name];
        slot = slot.empty() ? std::string(field.value()) : slot + "," + std::string(field.value());
      }
      hr.body = req.body();
      hr.has_client_cert = peer.verified;
      hr.cert_common_name = peer.common_name;
      hr.cert_organizations = peer.organizations;
      ApiOutcome out = dispatch(hr);
      bool keep = req.keep_alive();
      switch (out.kind) {
        case ApiOutcome::Kind::kDrop:
          ::shutdown(stream.next_layer().native_handle(), SHUT_RDWR);
          return;
        case ApiOutcome::Kind::kRespond: {
          http::response<http::string_body> res{static_cast<http::status>(out.response.status),
                                                req.version()};
          res.set(http::field::content_type, out.response.content_type);
          res.set(http::field::cache_control, "no-cache, private");
          for (const auto& [k, v] : out.response.headers) res.set(k, v);
          std::string accept_encoding = hr.Header("accept-encoding");
          res.keep_alive(keep);
          bool gzip = accept_encoding.find("gzip") != std::string::npos;
          if (out.response.stream) {
            WriteStreamed(stream, res, *out.response.stream, gzip, ec);
          } else if (out.response.body.size() > kGzipThreshold && gzip) {
            res.set(http::field::content_encoding, "gzip");
            res.chunked(true);
            http::response_serializer<http::string_body> head{res};
            http::write_header(stream, head, ec);
            if (!ec) GzipChunks(stream).Write(out.response.body, true, ec);
          } else {
            res.body() = std::move(out.response.body);
            res.prepare_payload();
            http::write(stream, res, ec);
          }
          if (ec || !keep) {
            stream.shutdown(ec);
            return;
          }
          break;
        }
        case ApiOutcome::Kind::kWatch:
          StreamWatch(stream, out);
          if (out.done) out.done();
          stream.shutdown(ec);
          return;
        case ApiOutcome::Kind::kExec:
          RunExec(stream, req, out);
          return;
      }
    }
    stream.shutdown(ec);
  }

  // True while the client still holds the connection: during a watch it has
  // nothing to send, so anything readable means it closed.
  static bool ClientStillThere(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    int n = ::poll(&p, 1, 0);
    return n == 0;
  }

  void StreamWatch(ssl::stream<tcp::socket>& stream, ApiOutcome& out) {
    boost::system::error_code ec;
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: no-cache, private\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    asio::write(stream, asio::buffer(head), ec);
    if (ec) return;
    int fd = stream.next_layer().native_handle();
    while (!stopping) {
      auto now = std::chrono::steady_clock::now();
      if (now >= out.deadline) break;
      auto wake = std::min(out.deadline, now + std::chrono::milliseconds(500));
      auto ev = out.watcher->Next(wake);
      if (!ev) {
        if (out.watcher->Closed() || !ClientStillThere(fd)) return;
        continue;
      }
      asio::write(stream, asio::buffer(Chunk(out.encode(*ev))), ec);
      if (ec) return;
    }
    asio::write(stream, asio::buffer(std::string("0\r\n\r\n")), ec);
  }

  void RunExec(ssl::stream<tcp::socket>& stream, http::request<http::string_body>& req, ApiOutcome& out) {
    boost::system::error_code ec;
    websocket::stream<ssl::stream<tcp::socket>&> ws(stream);
    std::string protocol = out.protocol;
    ws.set_option(websocket::stream_base::decorator([protocol](websocket::response_type& res) {
      res.set(http::field::sec_websocket_protocol, protocol);
    }));
    ws.accept(req, ec);
    if (ec) return;
    ws.binary(true);
    bool v5 = protocol == "v5.channel.k8s.io";
    // v5 clients say when standard input ends; with v4 there is no such
    // signal, so input is not awaited.
    if (out.exec.has_stdin && out.read_stdin && v5) {
      while (true) {
        beast::flat_buffer msg;
        ws.read(msg, ec);
        if (ec) break;
        std::string data = beast::buffers_to_string(msg.data());
        if (data.empty()) continue;
        unsigned char channel = static_cast<unsigned char>(data[0]);
        if (channel == 0) out.exec.stdin_data += data.substr(1);
        if (channel == 255 && data.size() >= 2 && data[1] == 0) break;
      }
      if (ec) return;
    }
    ExecResult result = out.handler(out.exec);
    if (result.delay.count() > 0) std::this_thread::sleep_for(result.delay);
    auto send = [&](char channel, const std::string& data) {
      std::string frame(1, channel);
      frame += data;
      ws.write(asio::buffer(frame), ec);
    };
    if (!result.stdout_data.empty()) send(1, result.stdout_data);
    if (!ec && !result.stderr_data.empty()) send(out.exec.tty ? 1 : 2, result.stderr_data);
    if (ec) return;
    boost::json::object status;
    status["metadata"] = boost::json::object();
    if (result.exit_code == 0) {
      status["status"] = "Success";
    } else {
      std::string cmd;
      for (const auto& c : out.exec.command) cmd += (cmd.empty() ? "" : " ") + c;
      std::string code = std::to_string(result.exit_code);
      status["status"] = "Failure";
      status["message"] = "command terminated with non-zero exit code: error executing command [" + cmd +
                          "], exit code " + code;
      status["reason"] = "NonZeroExitCode";
      status["details"] = boost::json::object{
          {"causes", boost::json::array{boost::json::object{{"reason", "ExitCode"}, {"message", code}}}}};
    }
    send(3, boost::json::serialize(status));
    if (ec) return;
    ws.close(websocket::close_code::normal, ec);
  }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() { Stop(); }

uint16_t HttpServer::Port() const { return impl_->port; }

util::Result<std::unique_ptr<HttpServer>> HttpServer::Start(const std::string& host, uint16_t port,
                                                            const TlsMaterial& tls, Dispatch dispatch) {
  auto impl = std::make_unique<Impl>();
  impl->dispatch = std::move(dispatch);
  try {
    impl->ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                          ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    impl->ctx.use_certificate_chain(asio::buffer(tls.cert_pem));
    impl->ctx.use_private_key(asio::buffer(tls.key_pem), ssl::context::pem);
    impl->ctx.add_certificate_authority(asio::buffer(tls.ca_pem));
    // Certificates are asked for, not required: bearer-token clients have none.
    impl->ctx.set_verify_mode(ssl::verify_peer);
    SSL_CTX* native = impl->ctx.native_handle();
    static const unsigned char kSessionContext[] = "kubeserver";
    SSL_CTX_set_session_id_context(native, kSessionContext, sizeof kSessionContext - 1);
    BIO* bio = BIO_new_mem_buf(tls.ca_pem.data(), static_cast<int>(tls.ca_pem.size()));
    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (ca != nullptr) {
      // Clients choose the certificate to present by the CAs named here.
      SSL_CTX_add_client_CA(native, ca);
      X509_free(ca);
    }
    tcp::endpoint ep(asio::ip::make_address(host), port);
    impl->acceptor.open(ep.protocol());
    impl->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl->acceptor.bind(ep);
    impl->acceptor.listen();
    impl->port = impl->acceptor.local_endpoint().port();
  } catch (const boost::system::system_error& e) {
    // The code's own text ("address already in use"), without Boost's source location.
    return util::Errorf("cannot start the test API server on {}:{}: {}", host, port, e.code().message());
  } catch (const std::exception& e) {
    return util::Errorf("cannot start the test API server on {}:{}: {}", host, port, e.what());
  }
  Impl* raw = impl.get();
  raw->accept_thread = std::thread([raw] { raw->AcceptLoop(); });
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

void HttpServer::Stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
  boost::system::error_code ec;
  impl_->acceptor.close(ec);
  std::lock_guard lock(impl_->mu);
  for (auto& c : impl_->conns) {
    if (!c.done) ::shutdown(c.fd, SHUT_RDWR);
  }
  for (auto& c : impl_->conns) {
    if (c.thread.joinable()) c.thread.join();
  }
  impl_->conns.clear();
}

}  // namespace tarvex::kubeserver
