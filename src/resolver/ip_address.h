#pragma once

// IP addresses as the resolver handles them: parsed from the literals of
// resolv.conf, /etc/hosts and DNS answers, printed as Go prints them, and
// turned into socket addresses. inet_pton and inet_ntop only: nothing here
// asks the C library's name services.

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::resolver {

struct IpAddress {
  // IPv4 addresses are held IPv4-mapped (::ffff:a.b.c.d), as RFC 6724
  // classifies them.
  std::array<uint8_t, 16> bytes{};
  bool is4 = false;
  // An IPv6 zone as written ("eth0", "2"), without the '%'.
  std::string zone;
};

// A literal IPv4 address ("10.0.0.1", no leading zeros) or IPv6 address
// ("fd00::1", "fe80::1%eth0"); nullopt for anything else.
std::optional<IpAddress> ParseIp(std::string_view text);

// Dotted quads for IPv4 (and IPv4-mapped IPv6), RFC 5952 text for IPv6,
// the zone appended after '%'.
std::string FormatIp(const IpAddress& ip);

// The socket address of ip and port; false when the zone names no interface.
bool ToSockaddr(const IpAddress& ip, uint16_t port, sockaddr_storage* out, socklen_t* len);

// The address of a socket address of either family (no zone).
std::optional<IpAddress> FromSockaddr(const sockaddr_storage& addr);

}  // namespace tarvex::resolver
