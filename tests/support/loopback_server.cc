/*
 * Runs real network peers on the loopback interface for tests: an HTTP or HTTPS server that
 * answers through a handler, a CONNECT proxy and a SOCKS5 proxy. All three sit on AcceptLoop,
 * which accepts on one thread and runs the owner's Serve on a new thread per connection. The loop
 * owns the accepted sockets and closes them in Stop, so Serve may shut its socket down but must
 * not close it. What clients sent is recorded under a mutex, and the getters return copies, so a
 * test can look while connections are still running. Url needs the port that a successful Start
 * has chosen.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tarvex::testing {
namespace {

std::string StatusText(int status) {
  switch (status) {
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 500:
      return "Internal Server Error";
    // A code without an entry still gives a well-formed status line: 503 becomes "503 Status".
    default:
      return "Status";
  }
}

// Opens a listening socket on the loopback address and stores its port in *port. On success the
// caller owns the returned descriptor.
util::Result<int> Listen(int* port, bool ipv6 = false) {
  int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return util::Errorf("socket: {}", std::strerror(errno));
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  // Zeroed storage leaves the port at 0, which makes the kernel pick a free one, so servers
  // running at the same time don't collide.
  sockaddr_storage storage{};
  socklen_t len = 0;
  if (ipv6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
    a6->sin6_family = AF_INET6;
    a6->sin6_addr = in6addr_loopback;
    len = sizeof(sockaddr_in6);
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof(sockaddr_in);
  }
  auto* addr = reinterpret_cast<sockaddr*>(&storage);
  if (::bind(fd, addr, len) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return util::Errorf("bind: {}", std::strerror(errno));
  }
  // Reads the address back, because the port the kernel chose is known only after bind.
  getsockname(fd, addr, &len);
  *port = ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return fd;
}

// Reads or writes through TLS when ssl is set.
struct Channel {
  // Borrowed from the AcceptLoop; Channel never closes it.
  int fd;
  SSL* ssl = nullptr;
  // Bytes received but not yet consumed. They carry over to the next ReadRequest on the
  // connection, or into the tunnel after a CONNECT.
  std::string buffered;

  // Zero or less means end of stream or an error; callers treat both as the peer being gone.
  long Read(char* buf, size_t n) {
    if (ssl != nullptr) return SSL_read(ssl, buf, static_cast<int>(n));
    return ::recv(fd, buf, n, 0);
  }
  // One call may take only part of the data, so this loops until all of it is out. MSG_NOSIGNAL
  // covers the plain path only; the TLS path relies on SIGPIPE being ignored in
  // LoopbackServer::Start.
  bool Write(const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      long n = ssl != nullptr ? SSL_write(ssl, data.data() + off, static_cast<int>(data.size() - off))
                              : ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }
  bool Fill() {
    char buf[8192];
    long n = Read(buf, sizeof(buf));
    if (n <= 0) return false;
    buffered.append(buf, static_cast<size_t>(n));
    return true;
  }
  // One request, or false when the peer is gone.
  bool ReadRequest(RawRequest* req) {
    size_t end;
    // Searches what is already buffered before reading, since the previous read may have brought
    // in a whole further request.
    while ((end = buffered.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    std::string head = buffered.substr(0, end);
    // Drops the head and its 4-byte blank-line ending; what follows is the body or the next
    // request.
    buffered.erase(0, end + 4);
    size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 + 1);
    req->method = first.substr(0, sp1);
    // For "GET /version HTTP/1.1" the spaces are at 3 and 12, so this takes 12 - 3 - 1 = 8
    // characters from 4: "/version".
    req->target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    // With no header lines, head holds just the request line, and pos starts at the end so that
    // the loop is skipped.
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      // The last header has no line ending left, because the head was cut before the blank line.
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      pos = e + 2;
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      // Header names are stored in lower case, so lookups must use lower case too, as
      // "content-length" does below.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // A repeated header overwrites the earlier one: the last value wins.
      req->headers[name] = value;
    }
    // The body's length comes from Content-Length alone. Without it the body is empty and any
    // further bytes stay in buffered.
    size_t length = 0;
    if (auto it = req->headers.find("content-length"); it != req->headers.end())
      length = std::stoul(it->second);
    while (buffered.size() < length) {
      if (!Fill()) return false;
    }
    req->body = buffered.substr(0, length);
    buffered.erase(0, length);
    return true;
  }
};

}  // namespace

// The Content-Length written here lets the client find the end of the body, so the connection
// stays open for more requests. Callers should not pass that header themselves.
RawResponse MakeResponse(int status, const std::string& body, const std::string& content_type,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  if (!content_type.empty()) out += "Content-Type: " + content_type + "\r\n";
  for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return RawResponse{out, false};
}

RawResponse MakeChunkedResponse(int status, const std::vector<std::string>& chunks,
                                const std::string& content_type) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  out += "Content-Type: " + content_type + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Each chunk is preceded by its size in hexadecimal: 26 bytes give "1a". Chunks must not be
  // empty, because a size of 0 ends the body.
  for (const auto& c : chunks) {
    char size[32];
    snprintf(size, sizeof(size), "%zx\r\n", c.size());
    out += size + c + "\r\n";
  }
  out += "0\r\n\r\n";
  // The close flag makes Serve end the connection, as the Connection: close header announces.
  return RawResponse{out, true};
}

LoopbackServer::LoopbackServer(ServerOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

LoopbackServer::~LoopbackServer() { Stop(); }

std::string LoopbackServer::Url() const {
  return std::string(options_.tls ? "https" : "http") + (options_.ipv6 ? "://[::1]:" : "://127.0.0.1:") +
         std::to_string(loop_.port());
}

std::vector<RawRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

util::Status LoopbackServer::Start() {
  // OpenSSL writes to its socket with write(2); a client that hangs up must
  // not kill the test process.
  ::signal(SIGPIPE, SIG_IGN);
  if (options_.tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* cb = BIO_new_mem_buf(options_.cert_pem.data(), static_cast<int>(options_.cert_pem.size()));
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(options_.key_pem.data(), static_cast<int>(options_.key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    if (cert == nullptr || key == nullptr || SSL_CTX_use_certificate(ctx, cert) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, key) != 1) {
      // Either pointer may be null here when its PEM text did not parse; the OpenSSL free
      // functions accept null.
      X509_free(cert);
      EVP_PKEY_free(key);
      SSL_CTX_free(ctx);
      return util::Error::New("cannot load the server certificate");
    }
    // The context holds its own references to both by now, so these only give up the local ones.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!options_.client_ca_pem.empty()) {
      BIO* ab =
          BIO_new_mem_buf(options_.client_ca_pem.data(), static_cast<int>(options_.client_ca_pem.size()));
      // Reads a single certificate: further ones in client_ca_pem are ignored.
      X509* ca = PEM_read_bio_X509(ab, nullptr, nullptr, nullptr);
      BIO_free(ab);
      X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca);
      X509_free(ca);
      // Ask, but let a client without a certificate through, as API servers do.
      int mode = SSL_VERIFY_PEER;
      // With this flag the handshake fails when the client sends no certificate.
      if (options_.require_client_cert) mode |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
      SSL_CTX_set_verify(ctx, mode, nullptr);
    }
    // Must be set before the loop starts, since Serve reads it on the connection threads to choose
    // between TLS and plain HTTP.
    ssl_ctx_ = ctx;
  }
  return loop_.Start([this](int fd, int number) { Serve(fd, number); }, options_.ipv6);
}

// Handles one connection from handshake to close: an optional greeting, then TLS if configured,
// then requests until the peer leaves, a write fails or a response asks to close.
void LoopbackServer::Serve(int fd, int number) {
  Channel ch{fd, nullptr, {}};
  // A greeting replaces the whole HTTP exchange: it goes out raw, before any TLS, and nothing is
  // read from the client.
  if (!options_.greeting.empty()) {
    ch.Write(options_.greeting);
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  if (ssl_ctx_ == nullptr) {
    // A TLS handshake sent to a plain server is answered as HTTP servers
    // answer it, so that the client fails at once instead of waiting for a
    // server hello.
    unsigned char first = 0;
    // MSG_PEEK leaves the byte in the socket, so a plain request is still complete when
    // ReadRequest reads it.
    if (::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16) {
      ch.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
  std::string cn;
  if (ssl_ctx_ != nullptr) {
    ch.ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    SSL_set_fd(ch.ssl, fd);
    if (SSL_accept(ch.ssl) != 1) {
      ERR_clear_error();
      SSL_free(ch.ssl);
      return;
    }
    // The null check matters: OpenSSL also reports X509_V_OK when the client sent no certificate
    // at all. The returned certificate is a reference of our own and must be freed.
    if (X509* peer = SSL_get_peer_certificate(ch.ssl)) {
      if (SSL_get_verify_result(ch.ssl) == X509_V_OK) {
        char buf[256] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, buf, sizeof(buf));
        cn = buf;
      }
      X509_free(peer);
    }
  }
  for (;;) {
    RawRequest req;
    if (!ch.ReadRequest(&req)) break;
    req.client_cert_cn = cn;
    req.connection = number;
    {
      // Recorded before the handler runs, so a client that has its response can count on finding
      // the request in Requests(). The lock is released first, so a handler may call Requests()
      // without deadlock.
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(req);
    }
    RawResponse res = handler_(req);
    if (!ch.Write(res.bytes) || res.close) break;
  }
  if (ch.ssl != nullptr) {
    SSL_shutdown(ch.ssl);
    SSL_free(ch.ssl);
  }
  ::shutdown(fd, SHUT_RDWR);
}

void LoopbackServer::Stop() {
  // The connections' threads use the TLS context: it goes after them.
  loop_.Stop();
  if (ssl_ctx_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
  // Cleared so that a second Stop, such as the destructor's after an explicit one, does not free
  // the context twice.
  ssl_ctx_ = nullptr;
}

ConnectProxy::ConnectProxy() = default;
ConnectProxy::~ConnectProxy() { Stop(); }

std::string ConnectProxy::Url() const { return "http://127.0.0.1:" + std::to_string(loop_.port()); }

std::vector<std::string> ConnectProxy::Targets() const {
  std::lock_guard<std::mutex> lock(mu_);
  return targets_;
}

std::vector<std::string> ConnectProxy::AuthHeaders() const {
  std::lock_guard<std::mutex> lock(mu_);
  return auth_;
}

// Returns once the socket is listening, so clients can connect right away. serve runs on several
// threads at once, and each thread holds its own copy of it.
util::Status AcceptLoop::Start(std::function<void(int fd, int number)> serve, bool ipv6) {
  TARVEX_ASSIGN_OR_RETURN(auto fd, Listen(&port_, ipv6));
  listen_fd_ = fd;
  acceptor_ = std::thread([this, serve = std::move(serve)] {
    for (;;) {
      int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        // A signal only interrupts the wait. Other errors end the thread, including the one that
        // comes when Stop shuts the listening socket down.
        if (!stopping_ && errno == EINTR) continue;
        return;
      }
      int number = ++accepted_;
      std::lock_guard<std::mutex> lock(mu_);
      open_fds_.push_back(c);
      workers_.emplace_back([serve, c, number] { serve(c, number); });
    }
  });
  return util::Ok();
}

void AcceptLoop::Stop() {
  // Makes a repeated Stop do nothing.
  if (listen_fd_ < 0) return;
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Once the acceptor has ended, no connection can be added, so the lists below are complete.
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listen_fd_);
  listen_fd_ = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Wakes threads blocked in a read, which would otherwise keep the joins below waiting.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  // Closed only after the joins: an earlier close would let the system reuse a descriptor number
  // that a worker still holds.
  for (int fd : open_fds_) ::close(fd);
  open_fds_.clear();
}

util::Status ConnectProxy::Start() {
  return loop_.Start([this](int fd, int) { Serve(fd); });
}

// Serves one CONNECT per connection: record the target, check it, connect, then copy bytes both
// ways.
void ConnectProxy::Serve(int fd) {
  Channel ch{fd, nullptr, {}};
  RawRequest req;
  if (!ch.ReadRequest(&req)) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Recorded before the checks, so refused targets show up in Targets() too.
    targets_.push_back(req.target);
    if (auto it = req.headers.find("proxy-authorization"); it != req.headers.end())
      auth_.push_back(it->second);
  }
  size_t colon = req.target.rfind(':');
  std::string host = colon == std::string::npos ? req.target : req.target.substr(0, colon);
  // A forward request ("GET http://...") or a port that is no number is
  // refused like a host that is not ours, never thrown on.
  int port = 0;
  if (colon != std::string::npos) {
    const std::string digits = req.target.substr(colon + 1);
    // At most five digits keeps std::stoi in range; values such as 99999 are caught by the port
    // check below.
    if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos)
      port = std::stoi(digits);
  }
  if (req.method != "CONNECT" || (host != "127.0.0.1" && host != "localhost") || port <= 0 || port > 65535) {
    ch.Write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // Always dials IPv4 loopback, so "localhost" is never looked up.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ch.Write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    ::close(up);
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  ch.Write("HTTP/1.1 200 Connection established\r\n\r\n");
  // A client may send its first tunnel bytes right behind the CONNECT head. They are already in
  // the buffer, and the loop below would never see them.
  if (!ch.buffered.empty()) ::send(up, ch.buffered.data(), ch.buffered.size(), MSG_NOSIGNAL);
  pollfd fds[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
  char buf[16384];
  while (!loop_.stopping()) {
    // The 200 ms timeout lets an idle tunnel notice that the loop is stopping.
    if (::poll(fds, 2, 200) < 0) break;
    bool done = false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        long n = ::recv(fds[i].fd, buf, sizeof(buf), 0);
        if (n <= 0 || ::send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) done = true;
      }
    }
    if (done) break;
  }
  ::close(up);
  ::shutdown(fd, SHUT_RDWR);
}

void ConnectProxy::Stop() { loop_.Stop(); }

namespace {

// Reads exactly n bytes, or returns false if the peer ends first. For n = 0 it succeeds with an
// empty string, as zero-length fields need.
bool ReadExact(int fd, std::string* out, size_t n) {
  out->assign(n, '\0');
  size_t done = 0;
  while (done < n) {
    long got = ::recv(fd, out->data() + done, n - done, 0);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

void SendAll(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Copies bytes both ways until either side closes or the proxy stops.
void Pipe(int a, int b, const std::atomic<bool>& stopping) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buf[16384];
  while (!stopping) {
    // Wakes every 200 ms to check stopping even when no bytes flow.
    if (::poll(fds, 2, 200) < 0) break;
    bool done = false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        long n = ::recv(fds[i].fd, buf, sizeof(buf), 0);
        // A short send ends the tunnel just as an error does, so bytes are never silently skipped.
        if (n <= 0 || ::send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) done = true;
      }
    }
    if (done) break;
  }
}

}  // namespace

Socks5Proxy::Socks5Proxy(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {}
Socks5Proxy::~Socks5Proxy() { Stop(); }

std::string Socks5Proxy::Url() const { return "socks5://127.0.0.1:" + std::to_string(loop_.port()); }

std::vector<std::string> Socks5Proxy::Targets() const {
  std::lock_guard<std::mutex> lock(mu_);
  return targets_;
}

util::Status Socks5Proxy::Start() {
  return loop_.Start([this](int fd, int) { Serve(fd); });
}

// Walks through the SOCKS5 exchange in order: method choice, password check if a user is set,
// CONNECT request, reply, then copying. Each read takes just the bytes of its field, so tunnel
// data stays in the socket for Pipe.
void Socks5Proxy::Serve(int fd) {
  auto end = [fd] { ::shutdown(fd, SHUT_RDWR); };
  std::string b;
  if (!ReadExact(fd, &b, 2) || b[0] != 0x05) return end();
  std::string methods;
  // The cast keeps counts above 127 from turning negative where char is signed; the length bytes
  // below need it too.
  if (!ReadExact(fd, &methods, static_cast<unsigned char>(b[1]))) return end();
  // 0 is "no authentication" and 2 is "user name and password". An empty user_ selects the first,
  // and a client that does not offer the wanted method is turned away.
  char want = user_.empty() ? '\x00' : '\x02';
  if (methods.find(want) == std::string::npos) {
    SendAll(fd, std::string("\x05\xff", 2));
    return end();
  }
  SendAll(fd, std::string("\x05") + want);
  if (!user_.empty()) {
    std::string ver, len, user, plen, password;
    if (!ReadExact(fd, &ver, 1) || !ReadExact(fd, &len, 1) ||
        !ReadExact(fd, &user, static_cast<unsigned char>(len[0])) || !ReadExact(fd, &plen, 1) ||
        !ReadExact(fd, &password, static_cast<unsigned char>(plen[0]))) {
      return end();
    }
    bool ok = user == user_ && password == password_;
    SendAll(fd, std::string("\x01") + (ok ? '\x00' : '\x01'));
    if (!ok) return end();
  }
  std::string head;
  // The four bytes are version, command, a reserved byte and address type; command 1 is CONNECT.
  if (!ReadExact(fd, &head, 4) || head[1] != 0x01) return end();
  std::string host;
  if (head[3] == 0x01) {
    std::string a;
    if (!ReadExact(fd, &a, 4)) return end();
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, a.data(), text, sizeof(text));
    host = text;
  } else if (head[3] == 0x03) {
    std::string len;
    if (!ReadExact(fd, &len, 1) || !ReadExact(fd, &host, static_cast<unsigned char>(len[0]))) return end();
  } else {
    // Answers "address type not supported", which is also what an IPv6 target gets. The explicit
    // length of 10 is needed because the text contains zero bytes.
    SendAll(fd, std::string("\x05\x08\x00\x01\0\0\0\0\0\0", 10));
    return end();
  }
  std::string port_bytes;
  if (!ReadExact(fd, &port_bytes, 2)) return end();
  // High byte first: 0x1F 0x90 gives 31 * 256 + 144 = 8080.
  int port = (static_cast<unsigned char>(port_bytes[0]) << 8) | static_cast<unsigned char>(port_bytes[1]);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Keeps the host as the client sent it, name or address, so a test can tell whether the client
    // resolved the name itself. Targets refused below are recorded too.
    targets_.push_back(host + ":" + std::to_string(port));
  }
  int up = -1;
  if (host == "127.0.0.1" || host == "localhost") {
    up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      ::close(up);
      up = -1;
    }
  }
  if (up < 0) {
    // Only loopback targets are reached: anything else is refused.
    SendAll(fd, std::string("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
    return end();
  }
  SendAll(fd, std::string("\x05\x00\x00\x01\x7f\0\0\x01\0\0", 10));
  Pipe(fd, up, loop_.stopping());
  ::close(up);
  end();
}

void Socks5Proxy::Stop() { loop_.Stop(); }

std::string Gzip(const std::string& data) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so a single deflate call with Z_FINISH can complete; the string is
  // cut to the real size afterwards.
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace tarvex::testing
