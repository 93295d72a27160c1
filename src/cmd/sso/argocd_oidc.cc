#include "cmd/sso/argocd_oidc.h"

#include "cmd/sso/node_fields.h"

namespace tarvex::cmd::sso {

using encoding::Node;

Node ToNode(const OIDCClaim& c) {
  Node n = Node::Mapping();
  if (c.Essential) n.Set("essential", Node::Bool(true));
  SetText(n, "value", c.Value);
  SetTexts(n, "values", c.Values);
  return n;
}

Node ToNode(const OIDCConfig& c) {
  Node n = Node::Mapping();
  SetText(n, "name", c.Name);
  SetText(n, "issuer", c.Issuer);
  SetText(n, "clientID", c.ClientID);
  SetText(n, "clientSecret", c.ClientSecret);
  SetText(n, "cliClientID", c.CLIClientID);
  SetTexts(n, "requestedScopes", c.RequestedScopes);
  if (!c.RequestedIDTokenClaims.empty()) {
    Node& claims = n.Set("requestedIDTokenClaims", Node::Mapping());
    for (const auto& [name, claim] : c.RequestedIDTokenClaims) claims.Set(name, ToNode(claim));
  }
  SetText(n, "logoutURL", c.LogoutURL);
  SetText(n, "rootCA", c.RootCA);
  return n;
}

}  // namespace tarvex::cmd::sso
