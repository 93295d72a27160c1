#pragma once

// Internal to the transport module: a host name's addresses, looked up
// within a bound. The lookup is our own resolver's (resolver::LookupHost:
// /etc/hosts and DNS, no C library name services), which ends by its own
// timeouts (resolv.conf's timeout x attempts x servers for each name of the
// search list) but cannot be cancelled; those can well pass a dial bound,
// so a lookup that outlives its bound is left to finish on its own thread
// and its answer dropped: a silent name server costs a command its dial
// bound, never more.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::transport {

// The addresses of host (an IP literal is its own), as text, in the
// resolver's order. Errors read as Go's: "lookup api.example: no such host",
// "lookup api.example: i/o timeout". A zero bound is none.
util::Result<std::vector<std::string>> LookupHost(const std::string& host, std::chrono::milliseconds bound);

// Replaces the resolver for the process (tests: a resolver that never
// answers); an empty function puts ours back. The function
// may block; it is called on a thread of its own.
using HostResolver = std::function<util::Result<std::vector<std::string>>(const std::string& host)>;
void SetHostResolverForTesting(HostResolver resolver);

}  // namespace tarvex::transport
