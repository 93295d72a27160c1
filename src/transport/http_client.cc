#include "transport/http_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "transport/connection.h"
#include "transport/gzip.h"
#include "transport/header_fields.h"
#include "transport/proxy.h"
#include "util/base64.h"

namespace tarvex::transport {
namespace http = beast::http;

std::string MethodWord(std::string_view method) {
  std::string out(method);
  for (size_t i = 1; i < out.size(); ++i)
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  return out;
}

std::string Response::HeaderValue(std::string_view name) const {
  for (const auto& [k, v] : Headers) {
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return "";
}

struct CancelToken::State {
  std::mutex mu;
  bool cancelled = false;
  Connection* active = nullptr;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::Cancel() {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->cancelled = true;
  if (state_->active != nullptr) state_->active->Shutdown();
}

bool CancelToken::Cancelled() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->cancelled;
}

const util::Error& ErrCancelled() {
  static const util::Error err = util::Error::New("context canceled");
  return err;
}

struct HttpClient::Impl {
  std::mutex mu;
  util::Result<std::shared_ptr<TLSContext>> tls{util::Error::New("not initialised")};
  std::multimap<std::string, std::unique_ptr<Connection>> idle;

  std::unique_ptr<Connection> TakeIdle(const std::string& key) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = idle.find(key);
    if (it == idle.end()) return nullptr;
    auto conn = std::move(it->second);
    idle.erase(it);
    return conn;
  }
  void PutIdle(std::unique_ptr<Connection> conn) {
    std::lock_guard<std::mutex> lock(mu);
    // A handful per host is plenty for one command.
    if (idle.count(conn->key) >= 8) return;
    std::string key = conn->key;
    idle.emplace(std::move(key), std::move(conn));
  }
};

HttpClient::HttpClient(ClientOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  impl_->tls = TLSContext::New(options_.TLS);
}

HttpClient::~HttpClient() = default;

util::Status HttpClient::Ready() const {
  if (!impl_->tls.ok()) return impl_->tls.error();
  return util::Ok();
}

namespace {

// Registers the connection with the cancel token for the duration of a
// request, so that Cancel can shut it from another thread.
class ActiveGuard {
 public:
  ActiveGuard(std::mutex* mu, Connection** slot, Connection* conn) : mu_(mu), slot_(slot) {
    std::lock_guard<std::mutex> lock(*mu_);
    *slot_ = conn;
  }
  ~ActiveGuard() {
    std::lock_guard<std::mutex> lock(*mu_);
    *slot_ = nullptr;
  }
  ActiveGuard(const ActiveGuard&) = delete;
  ActiveGuard& operator=(const ActiveGuard&) = delete;

 private:
  std::mutex* mu_;
  Connection** slot_;
};

// Methods the Go client sends again after a failure on a reused connection.
bool Replayable(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE";
}

bool StillOpen(Connection& conn) {
  if (conn.buffer.size() > 0) return false;  // bytes nobody asked for
  if (conn.ahead) {
    // Bytes are the server's session tickets, not an answer: only the end
    // of the stream says it is closed.
    conn.ahead = false;
    char byte;
    ssize_t n = ::recv(conn.Lowest().socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }
  pollfd p{};
  p.fd = conn.Lowest().socket().native_handle();
  p.events = POLLIN;
  return ::poll(&p, 1, 0) == 0;
}

struct Outcome {
  util::Result<Response> result{Response{}};
  bool retryable = false;    // failed before any byte of a response on a reused connection
  bool read_failed = false;  // the request was sent whole: the server may have acted on it
  bool reusable = false;
};

std::string BodyTooLarge(uint64_t limit) {
  return fmt::format("net/http: response body too large: more than {} bytes", limit);
}

template <class Stream>
Outcome Exchange(Stream& stream, Connection& conn, const http::request<http::string_body>& req,
                 bool added_gzip, bool may_stay_quiet, const Bounds& bounds,
                 const std::function<bool(const Response&)>* on_head,
                 const std::function<bool(std::string_view)>* on_data) {
  Outcome out;
  boost::system::error_code ec;
  // Written a piece at a time so that the bound is on silence, not on the
  // whole upload: a large body to a slow server is fine, a server that stops
  // reading is not.
  http::request_serializer<http::string_body> writer(req);
  while (!writer.is_done() && !ec) {
    ec =
        RunFor(conn, bounds.ReadIdle, [&](auto handler) { http::async_write_some(stream, writer, handler); });
  }
  if (ec) {
    out.result = util::Error::New(IOErrorText(ec, conn, "write"));
    out.retryable = ec != beast::error::timeout;
    return out;
  }
  std::optional<http::response_parser<http::buffer_body>> head;
  for (bool first = true;; first = false) {
    head.emplace();
    head->body_limit(boost::none);
    if (req.method() == http::verb::head) head->skip(true);
    ec = RunFor(conn, bounds.ResponseHeader,
                [&](auto handler) { http::async_read_header(stream, conn.buffer, *head, handler); });
    if (ec) {
      out.result = util::Error::New(ec == beast::error::timeout
                                        ? std::string("net/http: timeout awaiting response headers")
                                        : IOErrorText(ec, conn, "read"));
      // Nothing of a response came: the server had dropped the connection.
      out.retryable =
          first && (ec == http::error::end_of_stream || ec == net::error::eof ||
                    ec == net::error::connection_reset || ec == net::ssl::error::stream_truncated);
      out.read_failed = true;
      return out;
    }
    // "100 Continue" and other informational answers precede the real one.
    unsigned status = head->get().result_int();
    if (status < 100 || status >= 200 || status == 101) break;
  }
  auto& parser = *head;
  Response res;
  res.StatusCode = static_cast<int>(parser.get().result_int());
  bool gzipped = false;
  for (const auto& field : parser.get()) {
    std::string name(field.name_string());
    std::string value(field.value());
    if (added_gzip && beast::iequals(name, "Content-Encoding") && beast::iequals(value, "gzip")) {
      gzipped = true;
      continue;
    }
    res.Headers.emplace_back(std::move(name), std::move(value));
  }
  if (gzipped) {
    // Go drops the length of the compressed body along with its encoding.
    std::erase_if(res.Headers, [](const Header& h) { return beast::iequals(h.first, "Content-Length"); });
  }
  bool streaming = on_data != nullptr && res.StatusCode >= 200 && res.StatusCode < 300;
  // Ended early (not reusable): the caller still learns the status.
  auto head_only = [&res] {
    Response head;
    head.StatusCode = res.StatusCode;
    head.Headers = res.Headers;
    return head;
  };
  if (streaming && on_head != nullptr && !(*on_head)(res)) {
    out.result = head_only();
    return out;
  }
  std::optional<GzipReader> gz;
  if (gzipped) gz.emplace();
  const uint64_t limit = bounds.MaxBodyBytes;
  // An error answer only ever becomes a message: its first bytes are kept
  // and the rest is never read, however long the server says it is.
  const bool error_answer = res.StatusCode < 200 || res.StatusCode >= 300;
  uint64_t keep = error_answer ? bounds.MaxErrorBodyBytes : 0;
  if (error_answer && limit > 0 && (keep == 0 || limit < keep)) keep = limit;
  if (!streaming && parser.content_length()) {
    // Refused before a byte is read or a buffer is sized by it.
    if (!error_answer && limit > 0 && *parser.content_length() > limit) {
      out.result = util::Error::New(BodyTooLarge(limit));
      return out;
    }
    uint64_t want = *parser.content_length() * (gzipped ? 4 : 1);
    if (limit > 0) want = std::min(want, limit);
    if (keep > 0) want = std::min(want, keep);
    // The buffer grows as bytes come; an announced length is only a hint.
    res.Body.reserve(static_cast<size_t>(std::min<uint64_t>(want, uint64_t{4} << 20)));
  }
  uint64_t raw_read = 0;
  // A watch may be silent for as long as it likes; a streamed list or
  // download is bounded as a body read whole is.
  const auto idle = streaming && may_stay_quiet ? std::chrono::milliseconds(0) : bounds.ReadIdle;
  std::vector<char> buf(64 * 1024);
  std::string piece;
  while (!parser.is_done()) {
    parser.get().body().data = buf.data();
    parser.get().body().size = buf.size();
    // read_some: a watch must see each event as it comes, not when the
    // buffer is full.
    ec = RunFor(conn, idle,
                [&](auto handler) { http::async_read_some(stream, conn.buffer, parser, handler); });
    if (ec == http::error::need_buffer) ec = {};
    size_t n = buf.size() - parser.get().body().size;
    raw_read += n;
    if (n > 0) {
      std::string_view raw(buf.data(), n);
      std::string_view data = raw;
      if (gz) {
        piece.clear();
        auto st = gz->Feed(raw, &piece);
        if (!st.ok()) {
          out.result = st.error();
          return out;
        }
        data = piece;
      }
      if (streaming) {
        if (!(*on_data)(data)) {
          out.result = head_only();
          return out;
        }
      } else if (keep > 0 && res.Body.size() + data.size() > keep) {
        size_t room = static_cast<size_t>(keep - res.Body.size());
        res.Body.append(data.substr(0, room));
        res.BodyLeft = -1;
        if (!gz && parser.content_length()) {
          res.BodyLeft = static_cast<int64_t>(*parser.content_length() - raw_read + (data.size() - room));
        }
        out.result = std::move(res);
        return out;
      } else {
        // Counted after inflating: a small gzip body may grow without end.
        if (limit > 0 && res.Body.size() + data.size() > limit) {
          out.result = util::Error::New(BodyTooLarge(limit));
          return out;
        }
        res.Body.append(data);
      }
    }
    if (ec && error_answer && !streaming) {
      // The status says what went wrong; a body that breaks off only says
      // less about it.
      res.BodyLeft = -1;
      if (!gz && parser.content_length() && *parser.content_length() > raw_read)
        res.BodyLeft = static_cast<int64_t>(*parser.content_length() - raw_read);
      out.result = std::move(res);
      return out;
    }
    if (ec) {
      out.result = util::Error::New(ec == http::error::end_of_stream || ec == net::error::eof
                                        ? std::string("unexpected EOF")
                                        : IOErrorText(ec, conn, "read"));
      return out;
    }
  }
  out.reusable = parser.keep_alive();
  out.result = std::move(res);
  return out;
}

}  // namespace

util::Result<Response> HttpClient::Do(const Request& request) {
  return Stream(request, nullptr, nullptr, CancelToken());
}

util::Result<Response> HttpClient::Stream(const Request& request,
                                          const std::function<bool(const Response&)>& on_head,
                                          const std::function<bool(std::string_view)>& on_data,
                                          const CancelToken& cancel) {
  // The edge of Beast and Asio: whatever they throw (a field past their
  // size, memory) ends this request, not the process.
  try {
    return Send(request, on_head, on_data, cancel);
  } catch (const std::exception& e) {
    return util::Errorf("{} \"{}\": net/http: {}", MethodWord(request.Method), RedactedURL(request.URL),
                        e.what());
  }
}

void HttpClient::Preconnect(const std::string& url, size_t n) {
  auto target = ParseURL(url);
  if (n == 0 || !target.ok() || !impl_->tls.ok()) return;
  // The proxy and the pool's key as Send chooses them, so that its requests
  // find these connections.
  std::string proxy = options_.ProxyURL;
  if (proxy.empty() && options_.UseEnvironmentProxy) {
    // A refused environment (Go's CGI rule) fails the request itself; no
    // connection is opened ahead of it.
    auto from_env = ProxyFromEnvironment(*target);
    if (!from_env.ok()) return;
    proxy = std::move(*from_env);
  }
  const std::string key = target->Scheme + "://" + target->HostPort() + "|" + proxy;
  auto dial = [&] {
    try {
      auto dialed = Dial(*target, proxy, *impl_->tls, options_.Limits);
      if (!dialed.ok()) return;
      (*dialed)->key = key;
      (*dialed)->ahead = true;
      impl_->PutIdle(std::move(*dialed));
    } catch (const std::exception&) {
      // As in Do: what Asio throws ends this connection, not the process.
    }
  };
  std::vector<std::thread> others;
  try {
    while (others.size() + 1 < n) others.emplace_back(dial);
  } catch (const std::system_error&) {
    // No thread to be had: fewer connections ahead.
  }
  dial();
  for (std::thread& t : others) t.join();
}

util::Result<Response> HttpClient::Send(const Request& request,
                                        const std::function<bool(const Response&)>& on_head,
                                        const std::function<bool(std::string_view)>& on_data,
                                        const CancelToken& cancel) {
  auto fail = [&](const util::Error& cause) {
    return util::WrapText(
        cause, MethodWord(request.Method) + " \"" + RedactedURL(request.URL) + "\": " + cause.Message());
  };
  auto target = ParseURL(request.URL);
  if (!target.ok()) return fail(target.error());
  for (const auto& [k, v] : request.Headers) {
    auto st = CheckHeaderField(k, v);
    if (!st.ok()) return fail(st.error());
  }
  if (!impl_->tls.ok()) return fail(impl_->tls.error());
  std::string proxy = options_.ProxyURL;
  if (proxy.empty() && options_.UseEnvironmentProxy) {
    auto from_env = ProxyFromEnvironment(*target);
    if (!from_env.ok()) return fail(from_env.error());
    proxy = std::move(*from_env);
  }

  http::request<http::string_body> req;
  req.method_string(request.Method);
  req.version(11);
  bool default_port = (target->TLS() && target->Port == "443") || (!target->TLS() && target->Port == "80");
  std::string host_header =
      default_port ? (target->Host.find(':') != std::string::npos ? "[" + target->Host + "]" : target->Host)
                   : target->HostPort();
  if (auto st = CheckHeaderField("Host", host_header); !st.ok()) return fail(st.error());
  req.set(http::field::host, host_header);
  req.set(http::field::user_agent, "tarvexctl");
  bool has_encoding = false;
  for (const auto& [k, v] : request.Headers) {
    if (beast::iequals(k, "Accept-Encoding")) has_encoding = true;
    req.insert(k, v);
  }
  bool added_gzip = !options_.DisableCompression && !has_encoding && request.Method != "HEAD";
  if (added_gzip) req.set(http::field::accept_encoding, "gzip");
  req.body() = request.Body;
  if (!request.Body.empty() || request.Method == "POST" || request.Method == "PUT" ||
      request.Method == "PATCH") {
    req.prepare_payload();
  }
  if (!proxy.empty() && !target->TLS()) {
    // A plain request goes to the proxy itself, which wants its credentials
    // in the request (a tunnel carries them in the CONNECT instead).
    auto p = ParseURL(proxy);
    if (std::string credentials = p.ok() ? ProxyAuthorization(*p) : ""; !credentials.empty()) {
      if (auto st = CheckHeaderField("Proxy-Authorization", credentials); !st.ok()) return fail(st.error());
      req.set(http::field::proxy_authorization, credentials);
    }
  }
  std::string key = target->Scheme + "://" + target->HostPort() + "|" + proxy;

  Bounds bounds = options_.Limits;
  if (request.MaxBodyBytes > 0) bounds.MaxBodyBytes = request.MaxBodyBytes;
  auto* on_head_ptr = on_head ? &on_head : nullptr;
  auto* on_data_ptr = on_data ? &on_data : nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (cancel.Cancelled()) return fail(ErrCancelled());
    std::unique_ptr<Connection> conn = attempt == 0 ? impl_->TakeIdle(key) : nullptr;
    // A server that closed an idle connection has left it readable (end of
    // stream); one that is silent is still ours.
    while (conn && !StillOpen(*conn)) conn = impl_->TakeIdle(key);
    bool reused = conn != nullptr;
    if (!conn) {
      auto dialed = Dial(*target, proxy, *impl_->tls, options_.Limits);
      if (!dialed.ok()) return fail(dialed.error());
      conn = std::move(*dialed);
      conn->key = key;
    }
    req.target(conn->via_proxy_plain ? request.URL : target->Target);
    Outcome out;
    {
      ActiveGuard guard(&cancel.state_->mu, &cancel.state_->active, conn.get());
      if (cancel.Cancelled()) return fail(ErrCancelled());
      if (conn->tunnel_tls) {
        out = Exchange(*conn->tunnel_tls, *conn, req, added_gzip, request.MayStayQuiet, bounds, on_head_ptr,
                       on_data_ptr);
      } else if (conn->tls) {
        out = Exchange(*conn->tls, *conn, req, added_gzip, request.MayStayQuiet, bounds, on_head_ptr,
                       on_data_ptr);
      } else {
        out = Exchange(*conn->tcp, *conn, req, added_gzip, request.MayStayQuiet, bounds, on_head_ptr,
                       on_data_ptr);
      }
    }
    if (!out.result.ok()) {
      if (cancel.Cancelled()) return fail(ErrCancelled());
      // The server had closed the idle connection. A request it may have
      // received whole is sent again only when repeating it is harmless.
      if (reused && out.retryable && (!out.read_failed || Replayable(request.Method))) continue;
      return fail(out.result.error());
    }
    if (out.reusable && !cancel.Cancelled()) impl_->PutIdle(std::move(conn));
    return std::move(out.result);
  }
  return fail(util::Error::New("EOF"));
}

}  // namespace tarvex::transport
