#pragma once

// /etc/resolv.conf as Go's net package reads it, and the names its search
// list makes of a host name.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::resolver {

struct Server {
  // An IP literal, an IPv6 zone kept ("fe80::1%eth0").
  std::string address;
  uint16_t port = 53;
};

struct Config {
  std::vector<Server> servers;
  // Absolute domains ("corp.example."), tried in order.
  std::vector<std::string> search;
  int ndots = 1;
  std::chrono::milliseconds timeout{5000};
  int attempts = 2;
  bool rotate = false;
  // use-vc, usevc, tcp: every query over TCP.
  bool use_tcp = false;
  // single-request(-reopen): A, then AAAA, rather than both at once.
  bool single_request = false;
};

// The configuration text describes. Lines starting with '#' or ';' are
// comments; "nameserver" takes IP literals (at most 3, port 53), "domain"
// and "search" replace the search list (the last line wins), "options"
// sets ndots:n (0-15), timeout:n (seconds, at least 1), attempts:n (at
// least 1), rotate, use-vc/usevc/tcp, single-request(-reopen); other
// options are ignored (edns0: every query carries EDNS0). Without a
// nameserver: 127.0.0.1:53 and [::1]:53.
Config ParseResolvConf(std::string_view text);

// The file's configuration; a missing or unreadable file gives the
// defaults. Without a search or domain line the search list is the domain
// of this machine's host name, if it has one.
Config LoadResolvConf(const std::string& path);

// The names DNS is asked for host, in order: a name with a final dot is only
// itself; one with at least ndots dots is tried as is, then with each
// search domain; any other with the search domains first, then as is. Names
// that would pass 254 bytes and .onion names (RFC 7686) are left out.
std::vector<std::string> CandidateNames(const std::string& host, const Config& config);

}  // namespace tarvex::resolver
