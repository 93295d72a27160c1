#include "transport/proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "util/base64.h"

namespace tarvex::transport {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::optional<std::string> Either(const EnvLookup& env, const std::string& upper) {
  if (auto v = env(upper); v && !v->empty()) return v;
  if (auto v = env(Lower(upper)); v && !v->empty()) return v;
  return std::nullopt;
}

bool IsLoopback(const std::string& host) {
  if (Lower(host) == "localhost") return true;
  in_addr a4{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
  return false;
}

// Whether ip lies in the CIDR block "addr/bits".
bool InCIDR(const std::string& ip, const std::string& cidr) {
  size_t slash = cidr.find('/');
  std::string net = cidr.substr(0, slash);
  int bits = std::atoi(cidr.c_str() + slash + 1);
  unsigned char a[16], b[16];
  int len = 0;
  if (inet_pton(AF_INET, ip.c_str(), a) == 1 && inet_pton(AF_INET, net.c_str(), b) == 1) {
    len = 4;
  } else if (inet_pton(AF_INET6, ip.c_str(), a) == 1 && inet_pton(AF_INET6, net.c_str(), b) == 1) {
    len = 16;
  } else {
    return false;
  }
  if (bits < 0 || bits > len * 8) return false;
  for (int i = 0; i < len; ++i) {
    int take = std::clamp(bits - i * 8, 0, 8);
    unsigned char mask = take == 0 ? 0 : static_cast<unsigned char>(0xFF << (8 - take));
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool NoProxyMatches(const std::string& no_proxy, const std::string& host_in, const std::string& port) {
  std::string host = Lower(host_in);
  size_t pos = 0;
  while (pos <= no_proxy.size()) {
    size_t comma = no_proxy.find(',', pos);
    std::string entry =
        Lower(Trim(no_proxy.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
    pos = comma == std::string::npos ? no_proxy.size() + 1 : comma + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.find('/') != std::string::npos) {
      if (InCIDR(host, entry)) return true;
      continue;
    }
    std::string entry_port;
    // "host:port" or "[v6]:port"; a bare IPv6 literal has several colons.
    if (entry.front() == '[') {
      size_t close = entry.find(']');
      if (close != std::string::npos) {
        if (close + 1 < entry.size() && entry[close + 1] == ':') entry_port = entry.substr(close + 2);
        entry = entry.substr(1, close - 1);
      }
    } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
      size_t colon = entry.find(':');
      entry_port = entry.substr(colon + 1);
      entry = entry.substr(0, colon);
    }
    if (!entry_port.empty() && entry_port != port) continue;
    if (IsIPAddress(entry)) {
      if (IsIPAddress(host)) {
        unsigned char x[16] = {}, y[16] = {};
        int fam = entry.find(':') == std::string::npos ? AF_INET : AF_INET6;
        if (inet_pton(fam, entry.c_str(), x) == 1 && inet_pton(fam, host.c_str(), y) == 1 &&
            std::memcmp(x, y, sizeof(x)) == 0) {
          return true;
        }
      }
      continue;
    }
    if (entry.front() == '*') entry.erase(0, 1);
    if (entry.front() == '.') {
      // ".example.com" matches sub-domains only.
      if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0)
        return true;
      continue;
    }
    if (host == entry) return true;
    std::string dotted = "." + entry;
    if (host.size() > dotted.size() &&
        host.compare(host.size() - dotted.size(), dotted.size(), dotted) == 0) {
      return true;
    }
  }
  return false;
}

util::Result<std::string> ProxyFromEnvironment(const ParsedURL& target, const EnvLookup& env) {
  std::optional<std::string> proxy = target.TLS() ? Either(env, "HTTPS_PROXY") : Either(env, "HTTP_PROXY");
  if (!proxy) return std::string();
  // Judged before the exemptions, as Go does: the setting itself is suspect.
  if (!target.TLS()) {
    if (auto method = env("REQUEST_METHOD"); method && !method->empty()) {
      return util::Error::New(
          "refusing to use HTTP_PROXY value in CGI environment; see golang.org/s/cgihttpproxy");
    }
  }
  if (IsLoopback(target.Host)) return std::string();
  if (auto no = Either(env, "NO_PROXY"); no && NoProxyMatches(*no, target.Host, target.Port))
    return std::string();
  return *proxy;
}

std::string ProxyAuthorization(const ParsedURL& proxy) {
  if (!proxy.HasUserInfo) return "";
  return "Basic " + util::Base64Encode(proxy.User + ":" + proxy.Password);
}

util::Result<ParsedURL> ParseProxyURL(const std::string& url) {
  std::string scheme = Lower(url.substr(0, url.find("://")));
  if (url.find("://") == std::string::npos || scheme != "socks5") return ParseURL(url);
  std::string rest = url.substr(url.find("://") + 3);
  // Parsed as http and https: the ports differ only when none was given.
  auto as_http = ParseURL("http://" + rest);
  if (!as_http.ok()) return as_http.error();
  auto as_https = ParseURL("https://" + rest);
  if (!as_https.ok()) return as_https.error();
  ParsedURL out = *as_http;
  out.Scheme = "socks5";
  if (as_http->Port != as_https->Port) out.Port = "1080";
  return out;
}

namespace {

// RFC 1928 reply codes as Go's SOCKS client names them.
std::string Socks5ReplyText(unsigned char code) {
  static const char* const kText[] = {"succeeded",
                                      "general SOCKS server failure",
                                      "connection not allowed by ruleset",
                                      "network unreachable",
                                      "host unreachable",
                                      "connection refused",
                                      "TTL expired",
                                      "command not supported",
                                      "address type not supported"};
  if (code < sizeof(kText) / sizeof(kText[0])) return kText[code];
  return "unknown code: " + std::to_string(code);
}

}  // namespace

util::Status Socks5Connect(const Socks5IO& io, const ParsedURL& proxy, const std::string& host,
                           const std::string& port) {
  std::string target = host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
  std::string where = "socks connect tcp " + proxy.HostPort() + "->" + target + ": ";
  auto fail = [&](const std::string& why) { return util::Error::New(where + why); };
  auto wrap = [&](const util::Error& e) { return util::WrapText(e, where + e.Message()); };

  std::string user, password;
  bool with_auth = proxy.HasUserInfo;
  if (with_auth) {
    user = proxy.User;
    password = proxy.Password;
  }
  std::string hello = with_auth ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
  if (auto st = io.write(hello); !st.ok()) return wrap(st.error());
  auto method = io.read(2);
  if (!method.ok()) return wrap(method.error());
  if ((*method)[0] != 0x05) return fail("unexpected protocol version " + std::to_string((*method)[0]));
  unsigned char chosen = static_cast<unsigned char>((*method)[1]);
  if (chosen == 0xff) return fail("no acceptable authentication methods");
  if (chosen == 0x02 && with_auth) {
    if (user.empty() || user.size() > 255 || password.size() > 255) return fail("invalid username/password");
    std::string auth = "\x01";
    auth += static_cast<char>(user.size());
    auth += user;
    auth += static_cast<char>(password.size());
    auth += password;
    if (auto st = io.write(auth); !st.ok()) return wrap(st.error());
    auto status = io.read(2);
    if (!status.ok()) return wrap(status.error());
    if ((*status)[1] != 0x00) return fail("username/password authentication failed");
  } else if (chosen != 0x00) {
    return fail("unsupported authentication method " + std::to_string(chosen));
  }

  std::string req("\x05\x01\x00", 3);
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
    req += '\x01';
    req.append(reinterpret_cast<const char*>(&a4), 4);
  } else if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    req += '\x04';
    req.append(reinterpret_cast<const char*>(&a6), 16);
  } else {
    if (host.size() > 255) return fail("FQDN too long");
    req += '\x03';
    req += static_cast<char>(host.size());
    req += host;
  }
  int port_number = std::atoi(port.c_str());
  req += static_cast<char>((port_number >> 8) & 0xff);
  req += static_cast<char>(port_number & 0xff);
  if (auto st = io.write(req); !st.ok()) return wrap(st.error());
  auto head = io.read(4);
  if (!head.ok()) return wrap(head.error());
  if ((*head)[0] != 0x05) return fail("unexpected protocol version " + std::to_string((*head)[0]));
  if ((*head)[1] != 0x00)
    return fail("unknown error " + Socks5ReplyText(static_cast<unsigned char>((*head)[1])));
  size_t addr_len = 0;
  switch ((*head)[3]) {
    case 0x01:
      addr_len = 4;
      break;
    case 0x04:
      addr_len = 16;
      break;
    case 0x03: {
      auto len = io.read(1);
      if (!len.ok()) return wrap(len.error());
      addr_len = static_cast<unsigned char>((*len)[0]);
      break;
    }
    default:
      return fail("unknown address type " + std::to_string((*head)[3]));
  }
  // The bound address and port are of no use to us.
  auto rest = io.read(addr_len + 2);
  if (!rest.ok()) return wrap(rest.error());
  return util::Ok();
}

}  // namespace tarvex::transport
