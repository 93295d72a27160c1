#include "support/tls_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace tarvex::testing {
namespace {

// The request head (up to the blank line) and whatever came after it.
bool ReadHead(SSL* ssl, std::string* head, std::string* rest) {
  std::string in;
  char buf[4096];
  while (in.find("\r\n\r\n") == std::string::npos) {
    if (in.size() > 64 * 1024) return false;
    int n = SSL_read(ssl, buf, sizeof(buf));
    if (n <= 0) return false;
    in.append(buf, static_cast<size_t>(n));
  }
  size_t end = in.find("\r\n\r\n") + 4;
  *head = in.substr(0, end);
  *rest = in.substr(end);
  return true;
}

std::string HeaderValue(const std::string& head, const std::string& name) {
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next - pos - 2);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string key = line.substr(0, colon);
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
      if (key == name) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
      }
    }
    pos = next;
  }
  return "";
}

int ConnectLoopback(int port) {
  int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(up);
    return -1;
  }
  return up;
}

// The port of "host:PORT": whatever the host, the proxy reaches only that
// port on loopback (a test names the machine's own servers by any name).
int LoopbackPort(const std::string& host_port) {
  size_t colon = host_port.rfind(':');
  if (colon == std::string::npos) return -1;
  return std::atoi(host_port.c_str() + colon + 1);
}

void WriteAll(SSL* ssl, const std::string& text) {
  if (!text.empty()) SSL_write(ssl, text.data(), static_cast<int>(text.size()));
}

// Moves bytes both ways until either side ends.
void Relay(SSL* ssl, int fd, int up, const std::atomic<bool>& stopping) {
  char buf[16384];
  while (!stopping) {
    if (SSL_pending(ssl) == 0) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
      if (::poll(fds, 2, 200) < 0) return;
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        long n = ::recv(up, buf, sizeof(buf), 0);
        if (n <= 0 || SSL_write(ssl, buf, static_cast<int>(n)) <= 0) return;
      }
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    }
    int n = SSL_read(ssl, buf, sizeof(buf));
    if (n <= 0 || ::send(up, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
  }
}

}  // namespace

TLSProxy::TLSProxy(std::string cert_pem, std::string key_pem)
    : cert_pem_(std::move(cert_pem)), key_pem_(std::move(key_pem)) {}

TLSProxy::~TLSProxy() {
  Stop();
  if (ctx_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

util::Status TLSProxy::Start() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  BIO* cb = BIO_new_mem_buf(cert_pem_.data(), static_cast<int>(cert_pem_.size()));
  X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
  BIO_free(cb);
  BIO* kb = BIO_new_mem_buf(key_pem_.data(), static_cast<int>(key_pem_.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  BIO_free(kb);
  bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) {
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return util::Error::New("tls proxy: bad certificate or key");
  }
  ctx_ = ctx;
  return loop_.Start([this](int fd, int) { Serve(fd); });
}

void TLSProxy::Stop() { loop_.Stop(); }

std::string TLSProxy::Url() const { return "https://127.0.0.1:" + std::to_string(loop_.port()); }

int TLSProxy::Handshakes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return handshakes_;
}

std::vector<std::string> TLSProxy::Targets() const {
  std::lock_guard<std::mutex> lock(mu_);
  return targets_;
}

std::vector<std::string> TLSProxy::AuthHeaders() const {
  std::lock_guard<std::mutex> lock(mu_);
  return auth_;
}

void TLSProxy::Serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++handshakes_;
  }
  std::string head, rest;
  if (!ReadHead(ssl, &head, &rest)) {
    SSL_free(ssl);
    return;
  }
  std::string line = head.substr(0, head.find("\r\n"));
  std::string method = line.substr(0, line.find(' '));
  std::string target = line.substr(method.size() + 1);
  target = target.substr(0, target.find(' '));
  {
    std::lock_guard<std::mutex> lock(mu_);
    targets_.push_back(target);
    auth_.push_back(HeaderValue(head, "proxy-authorization"));
  }
  int port = -1;
  if (method == "CONNECT") {
    port = LoopbackPort(target);
  } else if (target.rfind("http://", 0) == 0) {
    std::string host_port = target.substr(7, target.find('/', 7) - 7);
    port = LoopbackPort(host_port);
  }
  int up = port > 0 ? ConnectLoopback(port) : -1;
  if (up < 0) {
    WriteAll(ssl, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  } else {
    if (method == "CONNECT") {
      WriteAll(ssl, "HTTP/1.1 200 Connection established\r\n\r\n");
    } else {
      rest = head + rest;  // forwarded as it came
    }
    if (!rest.empty()) ::send(up, rest.data(), rest.size(), MSG_NOSIGNAL);
    Relay(ssl, fd, up, loop_.stopping());
    ::close(up);
  }
  SSL_shutdown(ssl);
  SSL_free(ssl);
  ERR_clear_error();
  ::shutdown(fd, SHUT_RDWR);
}

}  // namespace tarvex::testing
