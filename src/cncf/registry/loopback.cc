#include "cncf/registry/loopback.h"

#include <arpa/inet.h>

#include <string>

#include "util/strings.h"

namespace tarvex::cncf::registry {

bool IsLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (util::EqualFold(host, "localhost")) return true;
  std::string text(host);
  in_addr v4{};
  // inet_pton takes only the four-part dotted form, so "127.1" or "0x7f.1"
  // (which some resolvers expand) are names here, not addresses.
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // Only ::1 itself: the transport's proxy rules leave exactly these hosts
  // unproxied, so a plain request to them never passes through a proxy.
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace tarvex::cncf::registry
