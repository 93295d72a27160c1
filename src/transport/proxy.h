#pragma once

// Which proxy a request goes through, as Go's http.ProxyFromEnvironment
// decides: HTTPS_PROXY for https URLs, HTTP_PROXY for http URLs (upper or
// lower case names), NO_PROXY exceptions, and never for localhost or a
// loopback address.

#include <functional>
#include <optional>
#include <string>

#include "transport/url.h"

namespace tarvex::transport {

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The process environment.
std::optional<std::string> GetEnv(const std::string& name);

// The proxy URL for a request to `target`, or "" for a direct connection.
std::string ProxyFromEnvironment(const ParsedURL& target, const EnvLookup& env = GetEnv);

// True when NO_PROXY's list ("*", "host", ".domain", "domain", "1.2.3.4",
// "10.0.0.0/8", any with ":port") exempts host:port.
bool NoProxyMatches(const std::string& no_proxy, const std::string& host, const std::string& port);

}  // namespace tarvex::transport
