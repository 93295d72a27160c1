#pragma once

// A DNS server on 127.0.0.1 for the resolver's tests: UDP and TCP on one
// port the kernel chooses, answering each query with the packets a script
// gives for it, and remembering what it was asked.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "resolver/dns_message.h"
#include "resolver/ip_address.h"
#include "resolver/resolv_conf.h"

namespace tarvex::resolver::dnstest {

// One record of an answer written by the tests: A and AAAA data is an
// address, CNAME data a name.
struct Rr {
  std::string name;
  uint16_t type;
  std::string data;
};

inline void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

inline void PutName(std::string& out, const std::string& name) {
  size_t start = 0;
  while (start < name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    if (dot > start) {
      out.push_back(static_cast<char>(dot - start));
      out += name.substr(start, dot - start);
    }
    start = dot + 1;
  }
  out.push_back('\0');
}

struct ReplyOptions {
  uint16_t rcode = kRcodeSuccess;
  bool truncated = false;
  // Changes to the ID and the question, for answers to something else.
  uint16_t id_xor = 0;
  std::string question_name;  // empty: the query's
  std::vector<Rr> answers;
};

// An answer to query (recursion available), without name compression.
inline std::string BuildReply(const Message& query, const ReplyOptions& o) {
  std::string out;
  PutU16(out, static_cast<uint16_t>(query.header.id ^ o.id_xor));
  uint16_t flags = 0x8180 | (o.truncated ? 0x0200 : 0) | (o.rcode & 0x0f);
  PutU16(out, flags);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(o.answers.size()));
  PutU16(out, 0);
  PutU16(out, 0);
  const Question& q = query.questions.at(0);
  PutName(out, o.question_name.empty() ? q.name : o.question_name);
  PutU16(out, q.type);
  PutU16(out, q.qclass);
  for (const auto& rr : o.answers) {
    PutName(out, rr.name);
    PutU16(out, rr.type);
    PutU16(out, kClassINET);
    PutU16(out, 0);
    PutU16(out, 60);
    std::string data;
    if (rr.type == kTypeCNAME) {
      PutName(data, rr.data);
    } else {
      auto ip = ParseIp(rr.data);
      if (!ip) throw std::invalid_argument("bad address " + rr.data);
      if (rr.type == kTypeA) {
        data.assign(reinterpret_cast<const char*>(ip->bytes.data()) + 12, 4);
      } else {
        data.assign(reinterpret_cast<const char*>(ip->bytes.data()), 16);
      }
    }
    PutU16(out, static_cast<uint16_t>(data.size()));
    out += data;
  }
  return out;
}

class FakeDnsServer {
 public:
  struct Asked {
    std::string name;
    uint16_t type;
    bool tcp;
  };
  // The packets to send back for a query (none: silence).
  using Script = std::function<std::vector<std::string>(const Message& query, bool tcp)>;

  explicit FakeDnsServer(Script script) : script_(std::move(script)) {
    for (int tries = 0; tries < 50 && port_ == 0; ++tries) Bind();
    if (port_ == 0) throw std::runtime_error("no port for the fake DNS server");
    if (::pipe(wake_) != 0) throw std::runtime_error("pipe");
    other_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeDnsServer() {
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
    for (int fd : {udp_, tcp_, other_, wake_[0], wake_[1]}) ::close(fd);
  }

  Server server() const { return Server{"127.0.0.1", port_}; }
  // From now on the first packet of each UDP answer leaves from another
  // port of this host, as a spoofer on the path would send it.
  void SendFirstFromAnotherPort() {
    std::lock_guard<std::mutex> lock(mu_);
    first_from_other_ = true;
  }
  std::vector<Asked> asked() const {
    std::lock_guard<std::mutex> lock(mu_);
    return asked_;
  }

 private:
  void Bind() {
    int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(udp, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(udp, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(udp);
      return;
    }
    int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(tcp, 8) != 0) {
      ::close(udp);
      ::close(tcp);
      return;
    }
    udp_ = udp;
    tcp_ = tcp;
    port_ = ntohs(addr.sin_port);
  }

  std::vector<std::string> Answer(std::string_view wire, bool tcp) {
    auto query = ParseMessage(wire);
    if (!query.ok() || query->questions.size() != 1) return {};
    {
      std::lock_guard<std::mutex> lock(mu_);
      asked_.push_back(Asked{query->questions[0].name, query->questions[0].type, tcp});
    }
    return script_(*query, tcp);
  }

  void Run() {
    std::map<int, std::string> conns;  // accepted connections and what they sent
    for (;;) {
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {udp_, POLLIN, 0}, {tcp_, POLLIN, 0}};
      for (const auto& [fd, _] : conns) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents != 0) {
        char buf[65536];
        sockaddr_storage from{};
        socklen_t from_len = sizeof(from);
        ssize_t n = ::recvfrom(udp_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n > 0) {
          bool other = false;
          {
            std::lock_guard<std::mutex> lock(mu_);
            other = first_from_other_;
          }
          for (const auto& out : Answer(std::string_view(buf, n), false)) {
            ::sendto(other ? other_ : udp_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     from_len);
            other = false;
          }
        }
      }
      if (fds[2].revents != 0) {
        int fd = ::accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) conns[fd];
      }
      for (size_t i = 3; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        int fd = fds[i].fd;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
          ::close(fd);
          conns.erase(fd);
          continue;
        }
        std::string& in = conns[fd];
        in.append(buf, n);
        while (in.size() >= 2) {
          size_t len = (static_cast<uint8_t>(in[0]) << 8) | static_cast<uint8_t>(in[1]);
          if (in.size() < 2 + len) break;
          for (const auto& out : Answer(std::string_view(in).substr(2, len), true)) {
            std::string framed;
            PutU16(framed, static_cast<uint16_t>(out.size()));
            framed += out;
            (void)!::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL);
          }
          in.erase(0, 2 + len);
        }
      }
    }
    for (const auto& [fd, _] : conns) ::close(fd);
  }

  Script script_;
  int udp_ = -1;
  int tcp_ = -1;
  uint16_t port_ = 0;
  int other_ = -1;
  bool first_from_other_ = false;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<Asked> asked_;
};

// Names (absolute, any case) and the records that answer them; a query for
// a name not there is NXDOMAIN. An answer carries the name's CNAMEs and its
// records of the query's type.
using Zone = std::map<std::string, std::vector<Rr>>;

inline FakeDnsServer::Script Serve(Zone zone) {
  return [zone = std::move(zone)](const Message& query, bool) -> std::vector<std::string> {
    const Question& q = query.questions.at(0);
    for (const auto& [name, records] : zone) {
      if (!SameName(name, q.name)) continue;
      ReplyOptions o;
      for (const auto& rr : records) {
        if (rr.type == q.type || rr.type == kTypeCNAME) o.answers.push_back(rr);
      }
      return {BuildReply(query, o)};
    }
    ReplyOptions o;
    o.rcode = kRcodeNameError;
    return {BuildReply(query, o)};
  };
}

}  // namespace tarvex::resolver::dnstest
