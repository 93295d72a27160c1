#pragma once

#include <string_view>

namespace tarvex::cncf::registry {

// Whether a registry host may be spoken to over plain HTTP. The host is
// judged as written, never by what a resolver answers for it: "localhost"
// (any letter case; RFC 6761 reserves it for the loopback interface), an
// IPv4 literal in 127.0.0.0/8, or the IPv6 loopback literal ::1. Any other
// name is not loopback even when /etc/hosts or DNS maps it to 127.0.0.1:
// such an answer can change between the check and the connection, and can
// be made by whoever controls the resolver.
bool IsLoopbackHost(std::string_view host);

}  // namespace tarvex::cncf::registry
