#pragma once

// Which proxy a request goes through, as Go's http.ProxyFromEnvironment
// decides: HTTPS_PROXY for https URLs, HTTP_PROXY for http URLs (upper or
// lower case names), NO_PROXY exceptions, and never for localhost or a
// loopback address.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "transport/url.h"

namespace tarvex::transport {

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The process environment.
std::optional<std::string> GetEnv(const std::string& name);

// The proxy URL for a request to `target`, or "" for a direct connection.
// As Go's client, HTTP_PROXY is refused in a CGI environment
// (REQUEST_METHOD set), where a request's "Proxy:" header would set it.
util::Result<std::string> ProxyFromEnvironment(const ParsedURL& target, const EnvLookup& env = GetEnv);

// The Proxy-Authorization value for a proxy URL with user information
// ("Basic " of "user:password", the password empty when none is given), or
// "" for none.
std::string ProxyAuthorization(const ParsedURL& proxy);

// True when NO_PROXY's list ("*", "host", ".domain", "domain", "1.2.3.4",
// "10.0.0.0/8", any with ":port") exempts host:port.
bool NoProxyMatches(const std::string& no_proxy, const std::string& host, const std::string& port);

// A proxy URL: http or https (CONNECT, or absolute-form requests for http
// targets; TLS to an https proxy) or socks5 (port 1080 unless given). A URL
// without a scheme is http.
util::Result<ParsedURL> ParseProxyURL(const std::string& url);

// The client side of a SOCKS5 CONNECT (RFC 1928; user name and password from
// the proxy URL, RFC 1929) over an open connection to the proxy, asking it
// for host:port by name. Errors read as Go's ("socks connect tcp
// 127.0.0.1:1080->api:6443: unknown error connection refused").
struct Socks5IO {
  std::function<util::Status(std::string_view)> write;
  std::function<util::Result<std::string>(size_t)> read;  // exactly that many bytes
};
util::Status Socks5Connect(const Socks5IO& io, const ParsedURL& proxy, const std::string& host,
                           const std::string& port);

}  // namespace tarvex::transport
