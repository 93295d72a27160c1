#include "resolver/address_order.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tarvex::resolver {
namespace {

enum Scope : uint8_t { kScopeLinkLocal = 0x2, kScopeSiteLocal = 0x5, kScopeGlobal = 0xe };

struct Attributes {
  uint8_t scope = 0;
  uint8_t precedence = 0;
  uint8_t label = 0;
};

struct Policy {
  std::array<uint8_t, 16> prefix;
  int bits;
  uint8_t precedence;
  uint8_t label;
};

// RFC 6724 section 2.1, longest prefixes first.
const Policy kPolicyTable[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128, 50, 0},  // ::1/128
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96, 35, 4},         // ::ffff:0:0/96
    {{}, 96, 1, 3},                                                  // ::/96
    {{0x20, 0x01}, 32, 5, 5},                                        // 2001::/32 (Teredo)
    {{0x20, 0x02}, 16, 30, 2},                                       // 2002::/16 (6to4)
    {{0x3f, 0xfe}, 16, 1, 12},                                       // 3ffe::/16 (6bone)
    {{0xfe, 0xc0}, 10, 1, 11},                                       // fec0::/10 (site-local)
    {{0xfc}, 7, 3, 13},                                              // fc00::/7 (ULA)
    {{}, 0, 40, 1},                                                  // ::/0
};

bool InPrefix(const std::array<uint8_t, 16>& a, const std::array<uint8_t, 16>& prefix, int bits) {
  int full = bits / 8;
  if (std::memcmp(a.data(), prefix.data(), full) != 0) return false;
  int rest = bits % 8;
  if (rest == 0) return true;
  auto mask = static_cast<uint8_t>(0xff << (8 - rest));
  return (a[full] & mask) == (prefix[full] & mask);
}

bool IsV4Mapped(const std::array<uint8_t, 16>& b) { return InPrefix(b, kPolicyTable[1].prefix, 96); }

uint8_t ScopeOf(const IpAddress& ip) {
  const auto& b = ip.bytes;
  if (IsV4Mapped(b)) {
    if (b[12] == 127 || (b[12] == 169 && b[13] == 254)) return kScopeLinkLocal;
    return kScopeGlobal;
  }
  static const std::array<uint8_t, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (b == kLoopback || (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)) return kScopeLinkLocal;
  if (b[0] == 0xff) return b[1] & 0x0f;  // multicast: its own scope field
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return kScopeSiteLocal;
  return kScopeGlobal;
}

Attributes AttributesOf(const IpAddress& ip) {
  Attributes a;
  a.scope = ScopeOf(ip);
  for (const auto& p : kPolicyTable) {
    if (InPrefix(ip.bytes, p.prefix, p.bits)) {
      a.precedence = p.precedence;
      a.label = p.label;
      break;
    }
  }
  return a;
}

// Bits in common, over the first 64 bits of IPv6 addresses (Go's reading of
// rule 9: beyond the prefix an interface identifier says nothing of
// distance).
int CommonPrefixLength(const IpAddress& a, const IpAddress& b) {
  int bits = 0;
  for (int i = 0; i < 8; ++i) {
    uint8_t x = a.bytes[i] ^ b.bytes[i];
    if (x == 0) {
      bits += 8;
      continue;
    }
    while ((x & 0x80) == 0) {
      ++bits;
      x = static_cast<uint8_t>(x << 1);
    }
    break;
  }
  return bits;
}

struct Entry {
  std::string text;
  std::optional<IpAddress> ip;
  std::optional<IpAddress> source;
  Attributes attr;
  Attributes source_attr;
};

// Whether a goes before b.
bool Before(const Entry& a, const Entry& b) {
  if (!a.ip || !b.ip) return a.ip.has_value() && !b.ip.has_value();
  // Rule 1: avoid unusable destinations.
  if (!a.source || !b.source) return a.source.has_value() && !b.source.has_value();
  // Rule 2: prefer matching scope.
  bool a_scope = a.attr.scope == a.source_attr.scope, b_scope = b.attr.scope == b.source_attr.scope;
  if (a_scope != b_scope) return a_scope;
  // Rule 5: prefer matching label.
  bool a_label = a.attr.label == a.source_attr.label, b_label = b.attr.label == b.source_attr.label;
  if (a_label != b_label) return a_label;
  // Rule 6: prefer higher precedence.
  if (a.attr.precedence != b.attr.precedence) return a.attr.precedence > b.attr.precedence;
  // Rule 8: prefer smaller scope.
  if (a.attr.scope != b.attr.scope) return a.attr.scope < b.attr.scope;
  // Rule 9: longest matching prefix, IPv6 only.
  if (!IsV4Mapped(a.ip->bytes) && !IsV4Mapped(b.ip->bytes)) {
    int ca = IsV4Mapped(a.source->bytes) ? 0 : CommonPrefixLength(*a.source, *a.ip);
    int cb = IsV4Mapped(b.source->bytes) ? 0 : CommonPrefixLength(*b.source, *b.ip);
    if (ca != cb) return ca > cb;
  }
  // Rule 10: otherwise leave the order unchanged.
  return false;
}

}  // namespace

std::optional<IpAddress> RoutedSourceAddress(const IpAddress& destination) {
  sockaddr_storage dst{};
  socklen_t len = 0;
  if (!ToSockaddr(destination, 9, &dst, &len)) return std::nullopt;
  int fd = ::socket(dst.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<IpAddress> source;
  sockaddr_storage local{};
  socklen_t local_len = sizeof(local);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&dst), len) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) == 0) {
    source = FromSockaddr(local);
  }
  ::close(fd);
  return source;
}

void SortByRFC6724(std::vector<std::string>& addresses, const SourceAddressFunc& source_for) {
  if (addresses.size() < 2) return;
  std::vector<Entry> entries;
  entries.reserve(addresses.size());
  for (auto& text : addresses) {
    Entry e;
    e.ip = ParseIp(text);
    if (e.ip) {
      e.attr = AttributesOf(*e.ip);
      e.source = source_for(*e.ip);
      if (e.source) e.source_attr = AttributesOf(*e.source);
    }
    e.text = std::move(text);
    entries.push_back(std::move(e));
  }
  std::stable_sort(entries.begin(), entries.end(), Before);
  for (size_t i = 0; i < entries.size(); ++i) addresses[i] = std::move(entries[i].text);
}

}  // namespace tarvex::resolver
