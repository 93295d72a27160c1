#include "resolver/ip_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace tarvex::resolver {
namespace {

constexpr std::array<uint8_t, 12> kV4MappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool IsV4Mapped(const std::array<uint8_t, 16>& b) {
  return std::memcmp(b.data(), kV4MappedPrefix.data(), kV4MappedPrefix.size()) == 0;
}

}  // namespace

std::optional<IpAddress> ParseIp(std::string_view text) {
  IpAddress ip;
  std::string addr(text);
  if (size_t pct = addr.find('%'); pct != std::string::npos) {
    ip.zone = addr.substr(pct + 1);
    addr.resize(pct);
    if (ip.zone.empty()) return std::nullopt;
  }
  if (addr.find('\0') != std::string::npos) return std::nullopt;
  in_addr v4{};
  if (ip.zone.empty() && inet_pton(AF_INET, addr.c_str(), &v4) == 1) {
    std::memcpy(ip.bytes.data(), kV4MappedPrefix.data(), kV4MappedPrefix.size());
    std::memcpy(ip.bytes.data() + 12, &v4, 4);
    ip.is4 = true;
    return ip;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, addr.c_str(), &v6) == 1) {
    std::memcpy(ip.bytes.data(), &v6, 16);
    return ip;
  }
  return std::nullopt;
}

std::string FormatIp(const IpAddress& ip) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (ip.is4 || IsV4Mapped(ip.bytes)) {
    inet_ntop(AF_INET, ip.bytes.data() + 12, buf, sizeof(buf));
  } else {
    inet_ntop(AF_INET6, ip.bytes.data(), buf, sizeof(buf));
  }
  std::string out = buf;
  if (!ip.zone.empty()) out += "%" + ip.zone;
  return out;
}

bool ToSockaddr(const IpAddress& ip, uint16_t port, sockaddr_storage* out, socklen_t* len) {
  std::memset(out, 0, sizeof(*out));
  if (ip.is4) {
    auto* sin = reinterpret_cast<sockaddr_in*>(out);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(port);
    std::memcpy(&sin->sin_addr, ip.bytes.data() + 12, 4);
    *len = sizeof(sockaddr_in);
    return true;
  }
  auto* sin6 = reinterpret_cast<sockaddr_in6*>(out);
  sin6->sin6_family = AF_INET6;
  sin6->sin6_port = htons(port);
  std::memcpy(&sin6->sin6_addr, ip.bytes.data(), 16);
  if (!ip.zone.empty()) {
    // A zone is an interface name or its index.
    unsigned index = if_nametoindex(ip.zone.c_str());
    // if_nametoindex returns 0 when no interface has that name, and the zone is then read as a
    // decimal index: "2" gives 2, while "0", "2x" and values above UINT32_MAX fail. On failure
    // *len stays unwritten, though out is already partly filled.
    if (index == 0) {
      char* end = nullptr;
      unsigned long n = std::strtoul(ip.zone.c_str(), &end, 10);
      if (end == ip.zone.c_str() || *end != '\0' || n == 0 || n > UINT32_MAX) return false;
      index = static_cast<unsigned>(n);
    }
    sin6->sin6_scope_id = index;
  }
  *len = sizeof(sockaddr_in6);
  return true;
}

std::optional<IpAddress> FromSockaddr(const sockaddr_storage& addr) {
  IpAddress ip;
  if (addr.ss_family == AF_INET) {
    const auto* sin = reinterpret_cast<const sockaddr_in*>(&addr);
    std::memcpy(ip.bytes.data(), kV4MappedPrefix.data(), kV4MappedPrefix.size());
    std::memcpy(ip.bytes.data() + 12, &sin->sin_addr, 4);
    ip.is4 = true;
    return ip;
  }
  if (addr.ss_family == AF_INET6) {
    const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    std::memcpy(ip.bytes.data(), &sin6->sin6_addr, 16);
    return ip;
  }
  return std::nullopt;
}

}  // namespace tarvex::resolver
