#pragma once

// The WWW-Authenticate challenge of a registry: which scheme it asks for
// and, for a token service, where the token comes from.

#include <map>
#include <string>
#include <string_view>

namespace tarvex::cncf::registry {

struct Challenge {
  std::string Scheme;                         // "basic" or "bearer", lower-cased
  std::map<std::string, std::string> Params;  // keys lower-cased, values unquoted

  std::string Param(const std::string& key) const;
};

// The first challenge of the header value (RFC 7235: scheme, then
// key=value or key="quoted" pairs separated by commas). Empty Scheme when
// the value holds none.
Challenge ParseChallenge(std::string_view header);

}  // namespace tarvex::cncf::registry
