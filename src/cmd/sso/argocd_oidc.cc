#include "cmd/sso/argocd_oidc.h"

#include "encoding/node_fields.h"

namespace tarvex::cmd::sso {

using encoding::Node;
using encoding::SetIfNotEmpty;

Node ToNode(const OIDCClaim& c) {
  Node n = Node::Mapping();
  if (c.Essential) n.Set("essential", Node::Bool(true));
  SetIfNotEmpty(n, "value", c.Value);
  SetIfNotEmpty(n, "values", c.Values);
  return n;
}

Node ToNode(const OIDCConfig& c) {
  Node n = Node::Mapping();
  SetIfNotEmpty(n, "name", c.Name);
  SetIfNotEmpty(n, "issuer", c.Issuer);
  SetIfNotEmpty(n, "clientID", c.ClientID);
  SetIfNotEmpty(n, "clientSecret", c.ClientSecret);
  SetIfNotEmpty(n, "cliClientID", c.CLIClientID);
  SetIfNotEmpty(n, "requestedScopes", c.RequestedScopes);
  if (!c.RequestedIDTokenClaims.empty()) {
    Node& claims = n.Set("requestedIDTokenClaims", Node::Mapping());
    for (const auto& [name, claim] : c.RequestedIDTokenClaims) claims.Set(name, ToNode(claim));
  }
  SetIfNotEmpty(n, "logoutURL", c.LogoutURL);
  SetIfNotEmpty(n, "rootCA", c.RootCA);
  return n;
}

}  // namespace tarvex::cmd::sso
