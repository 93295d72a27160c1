#include "kubeserver/test_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <memory>

namespace tarvex::kubeserver {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

struct Connection {
  asio::io_context ioc;
  ssl::context ctx{ssl::context::tls_client};
  std::unique_ptr<ssl::stream<tcp::socket>> stream;
};

std::unique_ptr<Connection> Connect(const std::string& host, uint16_t port, const ClientCredentials& c) {
  auto conn = std::make_unique<Connection>();
  conn->ctx.add_certificate_authority(asio::buffer(c.ca_pem));
  conn->ctx.set_verify_mode(ssl::verify_peer);
  if (!c.cert_pem.empty()) {
    conn->ctx.use_certificate_chain(asio::buffer(c.cert_pem));
    conn->ctx.use_private_key(asio::buffer(c.key_pem), ssl::context::pem);
  }
  conn->stream = std::make_unique<ssl::stream<tcp::socket>>(conn->ioc, conn->ctx);
  conn->stream->set_verify_callback(ssl::host_name_verification(host));
  tcp::resolver resolver(conn->ioc);
  asio::connect(conn->stream->next_layer(), resolver.resolve(host, std::to_string(port)));
  conn->stream->handshake(ssl::stream_base::client);
  return conn;
}

template <class Req>
void Authorize(Req& req, const std::string& host, uint16_t port, const ClientCredentials& c) {
  req.set(http::field::host, host + ":" + std::to_string(port));
  if (!c.token.empty()) req.set(http::field::authorization, "Bearer " + c.token);
}

}  // namespace

TestClient::TestClient(std::string host, uint16_t port, ClientCredentials credentials)
    : host_(std::move(host)), port_(port), credentials_(std::move(credentials)) {}

util::Result<ClientResponse> TestClient::Request(const std::string& method, const std::string& target,
                                                 const std::string& body, const std::string& content_type,
                                                 const std::map<std::string, std::string>& headers) const {
  try {
    auto conn = Connect(host_, port_, credentials_);
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    Authorize(req, host_, port_, credentials_);
    if (!content_type.empty()) req.set(http::field::content_type, content_type);
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    http::write(*conn->stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1024 * 1024 * 1024);
    http::read(*conn->stream, buffer, parser);
    auto res = parser.release();
    ClientResponse out;
    out.status = static_cast<int>(res.result_int());
    for (const auto& f : res) {
      std::string name(f.name_string());
      for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out.headers[name] = std::string(f.value());
    }
    out.body = std::move(res.body());
    return out;
  } catch (const std::exception& e) {
    return util::Errorf("request {} {} failed: {}", method, target, e.what());
  }
}

util::Result<std::vector<std::string>> TestClient::StreamLines(
    const std::string& target, size_t max_lines,
    const std::function<bool(const std::string& line)>& stop) const {
  try {
    auto conn = Connect(host_, port_, credentials_);
    http::request<http::empty_body> req{http::verb::get, target, 11};
    Authorize(req, host_, port_, credentials_);
    http::write(*conn->stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    parser.body_limit(boost::none);
    http::read_header(*conn->stream, buffer, parser);
    std::vector<std::string> lines;
    std::string pending;
    char chunk[4096];
    boost::system::error_code ec;
    while (lines.size() < max_lines && !parser.is_done()) {
      parser.get().body().data = chunk;
      parser.get().body().size = sizeof chunk;
      http::read_some(*conn->stream, buffer, parser, ec);
      if (ec && ec != http::error::need_buffer) break;
      pending.append(chunk, sizeof chunk - parser.get().body().size);
      size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos && lines.size() < max_lines) {
        lines.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
        if (stop && stop(lines.back())) return lines;
      }
    }
    return lines;
  } catch (const std::exception& e) {
    return util::Errorf("watch {} failed: {}", target, e.what());
  }
}

util::Result<std::vector<ExecFrame>> TestClient::Exec(const std::string& target, const std::string& protocols,
                                                      const std::string& stdin_data,
                                                      std::string* chosen) const {
  try {
    auto conn = Connect(host_, port_, credentials_);
    websocket::stream<ssl::stream<tcp::socket>&> ws(*conn->stream);
    std::string token = credentials_.token;
    ws.set_option(websocket::stream_base::decorator([protocols, token](websocket::request_type& req) {
      req.set(http::field::sec_websocket_protocol, protocols);
      if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    }));
    websocket::response_type res;
    ws.handshake(res, host_ + ":" + std::to_string(port_), target);
    std::string proto(res[http::field::sec_websocket_protocol]);
    if (chosen != nullptr) *chosen = proto;
    ws.binary(true);
    if (!stdin_data.empty()) {
      std::string frame(1, '\0');
      frame += stdin_data;
      ws.write(asio::buffer(frame));
      if (proto == "v5.channel.k8s.io") {
        std::string close_signal("\xff\x00", 2);
        ws.write(asio::buffer(close_signal));
      }
    }
    std::vector<ExecFrame> frames;
    while (true) {
      beast::flat_buffer msg;
      boost::system::error_code ec;
      ws.read(msg, ec);
      if (ec) break;
      std::string data = beast::buffers_to_string(msg.data());
      if (data.empty()) continue;
      frames.push_back(ExecFrame{static_cast<unsigned char>(data[0]), data.substr(1)});
    }
    return frames;
  } catch (const std::exception& e) {
    return util::Errorf("exec {} failed: {}", target, e.what());
  }
}

}  // namespace tarvex::kubeserver
