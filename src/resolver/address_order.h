#pragma once

// The order in which a host's DNS addresses are dialled: RFC 6724's
// destination address selection as Go's resolver applies it (rules 1, 2, 5,
// 6, 8, 9 with IPv6 prefixes compared over their first 64 bits, 10), with
// the RFC's default policy table.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resolver/ip_address.h"

namespace tarvex::resolver {

// The source address this machine would use to reach destination; nullopt
// when it has no route there.
using SourceAddressFunc = std::function<std::optional<IpAddress>(const IpAddress& destination)>;

// Learns the source by connecting a UDP socket to destination (nothing is
// sent) and reading its local address.
std::optional<IpAddress> RoutedSourceAddress(const IpAddress& destination);

// Sorts addresses (IP literals) in place, stably; texts that are no IP
// literal keep their place relative to each other at the end.
void SortByRFC6724(std::vector<std::string>& addresses,
                   const SourceAddressFunc& source_for = RoutedSourceAddress);

}  // namespace tarvex::resolver
