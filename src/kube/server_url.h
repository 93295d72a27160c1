#pragma once

// A cluster's server address as the Go client reads it: the path prefix is
// kept, a query or fragment is not, a server without a scheme is spoken to
// over plain HTTP, and only an https:// server is given credentials.

#include <string>

#include "util/error.h"

namespace tarvex::kube {

// The server text after the kubeconfig is read: a URL with a path prefix
// loses its query ("https://h/pfx?x=1" -> "https://h/pfx"); a '#' in it is
// part of the path, escaped ("https://h/pfx#f" -> "https://h/pfx%23f").
std::string CleanServerURL(const std::string& server);

// Whether the connection is TLS, and so whether the user's credentials and
// the cluster's certificate settings are used at all.
bool IsTransportTLS(const std::string& server);

// The URL that API paths are appended to: scheme, authority and path prefix
// (without a trailing "/"). A server without a scheme gets "http://" and may
// not carry a path ("host must be a URL or a host:port pair: %q").
util::Result<std::string> RequestBaseURL(const std::string& server);

}  // namespace tarvex::kube
