#pragma once

// The parts of an http(s) URL that a connection needs.

#include <string>

#include "util/error.h"

namespace tarvex::transport {

struct ParsedURL {
  std::string Scheme;    // "http" or "https"
  std::string Host;      // without brackets for IPv6
  std::string Port;      // always set: the URL's or the scheme's default
  std::string Target;    // path and query, at least "/"
  std::string UserInfo;  // "user:password" (or "user") when the URL has one
  std::string User;      // its parts, percent-decoded each
  std::string Password;
  bool HasUserInfo = false;  // an "@" before the host, even "http://@host"

  // host:port as Go prints an address ("[::1]:443" for IPv6).
  std::string HostPort() const;
  bool TLS() const { return Scheme == "https" || Scheme == "wss"; }
};

// Accepts http, https, ws and wss; a proxy URL without a scheme is http.
util::Result<ParsedURL> ParseURL(const std::string& url);

// The URL with the password of its user information replaced by "xxxxx",
// fit for error texts.
std::string RedactedURL(const std::string& url);

// True when host is an IPv4 or IPv6 literal.
bool IsIPAddress(const std::string& host);

}  // namespace tarvex::transport
