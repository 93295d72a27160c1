#pragma once

// Argo CD's OIDC settings, the value of "oidc.config" in argocd-cm. Every
// key is left out when empty.

#include <map>
#include <string>
#include <vector>

#include "encoding/node.h"

namespace tarvex::cmd::sso {

struct OIDCClaim {
  bool Essential = false;
  std::string Value;
  std::vector<std::string> Values;
};

struct OIDCConfig {
  std::string Name;
  std::string Issuer;
  std::string ClientID;
  std::string ClientSecret;
  std::string CLIClientID;
  std::vector<std::string> RequestedScopes;
  std::map<std::string, OIDCClaim> RequestedIDTokenClaims;
  std::string LogoutURL;
  std::string RootCA;
};

encoding::Node ToNode(const OIDCClaim& c);
encoding::Node ToNode(const OIDCConfig& c);

}  // namespace tarvex::cmd::sso
