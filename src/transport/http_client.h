#pragma once

// HTTP/1.1 over TCP or TLS with kept-alive connections, HTTP CONNECT
// proxies, gzip-encoded responses and streamed bodies. Errors read as the Go
// HTTP client's do: `Get "https://host/path": <cause>`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace tarvex::transport {

// How the server's certificate is checked and which certificate we show.
// All PEM fields hold the PEM text itself, never a path.
struct TLSConfig {
  bool Insecure = false;   // skip verification of the server's certificate
  std::string ServerName;  // SNI and verification name; empty: the URL's host
  std::string CAPEM;       // trusted roots; empty: the system's roots
  std::string CertPEM;     // client certificate chain
  std::string KeyPEM;      // client private key
};

// How long a request may wait and how much it may read; a zero duration is
// no bound. The defaults keep a silent or endless server from holding a
// command for ever while leaving room for a slow one.
struct Bounds {
  std::chrono::milliseconds Dial{30000};  // TCP connect, all addresses together, as Go's dialer
  std::chrono::milliseconds TLSHandshake{10000};
  // From sending the request to the last byte of the response's head.
  std::chrono::milliseconds ResponseHeader{60000};
  // The longest silence while sending a request or reading a body that is
  // read whole or streamed. A stream marked MayStayQuiet (a watch) may.
  std::chrono::milliseconds ReadIdle{60000};
  // A body read whole (streamed ones are not kept); a list is read a page
  // at a time, each far below this. Counted after inflating.
  uint64_t MaxBodyBytes = uint64_t{1} << 30;
  // Of an answer that is not a success (not 2xx) only this much is read,
  // whatever its length: it only ever becomes a message. The rest is left
  // unread and the connection closed.
  uint64_t MaxErrorBodyBytes = 64 * 1024;
};

struct ClientOptions {
  TLSConfig TLS;
  Bounds Limits;
  // Proxy for every request ("http://host:port", "https://...", "socks5://..."); when empty and
  // UseEnvironmentProxy is set, HTTPS_PROXY / HTTP_PROXY / NO_PROXY decide.
  std::string ProxyURL;
  bool UseEnvironmentProxy = true;
  // No "Accept-Encoding: gzip" of our own (the body then arrives as the
  // server sends it), as Go's DisableCompression.
  bool DisableCompression = false;
};

using Header = std::pair<std::string, std::string>;

struct Request {
  std::string Method = "GET";
  std::string URL;  // absolute: scheme, host, port, path and query
  std::vector<Header> Headers;
  std::string Body;
  // A watch or another stream that may stay silent for as long as it likes.
  // Every other body, streamed or not, fails after Bounds::ReadIdle without
  // a byte.
  bool MayStayQuiet = false;
  // A tighter bound than Bounds::MaxBodyBytes for this request's body (an
  // answer whose size is known to be small); 0: the client's bound.
  uint64_t MaxBodyBytes = 0;
};

struct Response {
  int StatusCode = 0;
  std::vector<Header> Headers;
  std::string Body;  // already decompressed
  // Set when Body is only the first Bounds::MaxErrorBodyBytes of a longer
  // error answer: how many bytes were left unread when the server said, or
  // -1 when it did not (a chunked or compressed body).
  int64_t BodyLeft = 0;

  // The first header of that name (any letter case), or "".
  std::string HeaderValue(std::string_view name) const;
};

// Stops a streamed request from any thread: the connection is closed and the
// stream call returns ErrCancelled.
class CancelToken {
 public:
  CancelToken();
  void Cancel();
  bool Cancelled() const;

 private:
  friend class HttpClient;
  struct State;
  std::shared_ptr<State> state_;
};

// Returned by a streamed request stopped through its CancelToken.
const util::Error& ErrCancelled();

// Safe to use from several threads; each request takes an idle connection to
// its host or opens one.
class HttpClient {
 public:
  explicit HttpClient(ClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and reads the whole response (of an error answer, its
  // beginning: Response::BodyLeft). A response of any status is a success
  // here; errors are failures to connect, to send or to read.
  util::Result<Response> Do(const Request& request);

  // Sends the request; once the head arrives calls on_head with the status
  // and headers (body empty), then on_data with each piece of the body as it
  // arrives. on_head or on_data returning false ends the request early
  // (success). A non-2xx response is returned without calls to on_data,
  // with its body (up to Bounds::MaxErrorBodyBytes), so callers can parse
  // the server's status.
  util::Result<Response> Stream(const Request& request, const std::function<bool(const Response&)>& on_head,
                                const std::function<bool(std::string_view)>& on_data,
                                const CancelToken& cancel);

  // Opens up to n connections to url's host at once, handshakes included,
  // and keeps them for the requests that follow (no more than the pool
  // keeps per host). For a caller about to send several requests together:
  // the handshakes then overlap what it does meanwhile. Returns once all
  // are made or failed; a failure is not reported (the request that finds
  // no connection makes its own and reports it).
  void Preconnect(const std::string& url, size_t n);

  const ClientOptions& Options() const { return options_; }

  // Whether the TLS settings could be used (certificates parse, the key
  // matches); requests fail with the same error otherwise.
  util::Status Ready() const;

  struct Impl;

 private:
  util::Result<Response> Send(const Request& request, const std::function<bool(const Response&)>& on_head,
                              const std::function<bool(std::string_view)>& on_data,
                              const CancelToken& cancel);

  ClientOptions options_;
  std::unique_ptr<Impl> impl_;
};

// "Get", "Post", ... as the Go client names a method in its errors.
std::string MethodWord(std::string_view method);

}  // namespace tarvex::transport
