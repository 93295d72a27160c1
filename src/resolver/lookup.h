#pragma once

// Host lookups without the C library's name services, as Go's own resolver
// makes them: /etc/nsswitch.conf gives the order of /etc/hosts and DNS,
// /etc/resolv.conf the name servers and search list, and DNS is spoken over
// UDP and TCP here. A static program stays static: nothing is loaded.

#include <string>
#include <vector>

#include "resolver/hosts_file.h"
#include "resolver/nsswitch.h"
#include "resolver/resolv_conf.h"
#include "util/error.h"

namespace tarvex::resolver {

struct Files {
  std::string hosts = "/etc/hosts";
  std::string resolv_conf = "/etc/resolv.conf";
  std::string nsswitch = "/etc/nsswitch.conf";
};

// The addresses of host as text ("10.0.0.1", "fd00::1"): an IP literal is
// its own; /etc/hosts's in file order; DNS's in RFC 6724 order; "localhost"
// and names under ".localhost" that /etc/hosts does not name are 127.0.0.1
// and ::1 without asking DNS (RFC 6761). Blocks for at most resolv.conf's
// timeout x attempts x servers per name asked. Errors read as Go's:
// "lookup <host>: no such host", "lookup <host>: i/o timeout" (every server
// silent), "lookup <host>: server misbehaving" (servers failing); they name
// nothing but the host.
util::Result<std::vector<std::string>> LookupHost(const std::string& host, const Files& files = {});

// The same over a configuration already read (tests: servers on ports of
// their own).
util::Result<std::vector<std::string>> LookupHost(const std::string& host, const Config& config,
                                                  const HostsTable& hosts, const std::vector<Source>& order);

// Whether name is one DNS can be asked for: letters, digits, '-' and '_'
// in labels of 1 to 63 bytes that neither start nor end with '-', not all
// digits, at most 253 bytes (254 with a final dot).
bool IsDomainName(const std::string& name);

}  // namespace tarvex::resolver
