#pragma once

#include <string_view>

namespace tarvex::cmd::sso {

// A Dex LDAP connector file with every LDAP setting explained, ready to be
// edited and passed to generate-overlays.
extern const std::string_view kLDAPConnectorExample;

}  // namespace tarvex::cmd::sso
