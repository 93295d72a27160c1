#include "dex/config.h"

#include "encoding/node_fields.h"

namespace tarvex::dex {

using encoding::Node;

namespace {

// A nil list in Go's YAML: null when empty.
Node Texts(const std::vector<std::string>& texts) {
  return texts.empty() ? Node::Null() : encoding::StringList(texts);
}

}  // namespace

util::ErrorList Config::Validate() const {
  util::ErrorList errors;
  if (Issuer.empty()) errors.push_back(util::Error::New("no issuer specified in config file"));
  if (!Storage.Config.has_value()) errors.push_back(util::Error::New("no storage supplied in config file"));
  if (!Web.HTTPS.empty() && Web.TLSCert.empty())
    errors.push_back(util::Error::New("no cert specified for https"));
  if (!Web.HTTPS.empty() && Web.TLSKey.empty()) {
    errors.push_back(util::Error::New("no private key specified for https"));
  }
  return errors;
}

Node ToNode(const KubernetesConfig& c) {
  Node n = Node::Mapping();
  n.Set("inCluster", Node::Bool(c.InCluster));
  n.Set("kubeConfigFile", Node::String(c.KubeConfigFile));
  return n;
}

Node ToNode(const Storage& s) {
  Node n = Node::Mapping();
  n.Set("type", Node::String(s.Type));
  n.Set("config", s.Config ? ToNode(*s.Config) : Node::Null());
  return n;
}

Node ToNode(const Web& w) {
  Node n = Node::Mapping();
  encoding::SetIfNotEmpty(n, "http", w.HTTP);
  encoding::SetIfNotEmpty(n, "https", w.HTTPS);
  encoding::SetIfNotEmpty(n, "tlsCert", w.TLSCert);
  encoding::SetIfNotEmpty(n, "tlsKey", w.TLSKey);
  return n;
}

Node ToNode(const OAuth2& o) {
  Node n = Node::Mapping();
  n.Set("skipApprovalScreen", Node::Bool(o.SkipApprovalScreen));
  return n;
}

Node ToNode(const StaticClient& c) {
  Node n = Node::Mapping();
  n.Set("id", Node::String(c.ID));
  n.Set("idEnv", Node::String(c.IDEnv));
  n.Set("secret", Node::String(c.Secret));
  n.Set("secretEnv", Node::String(c.SecretEnv));
  n.Set("redirectURIs", Texts(c.RedirectURIs));
  n.Set("trustedPeers", Texts(c.TrustedPeers));
  n.Set("public", Node::Bool(c.Public));
  n.Set("name", Node::String(c.Name));
  n.Set("logoURL", Node::String(c.LogoURL));
  return n;
}

Node ToNode(const Config& c) {
  Node n = Node::Mapping();
  n.Set("issuer", Node::String(c.Issuer));
  n.Set("storage", ToNode(c.Storage));
  n.Set("web", ToNode(c.Web));
  n.Set("oauth2", ToNode(c.OAuth2));
  Node connectors = Node::Null();
  for (const auto& connector : c.StaticConnectors) connectors.Append(ToNode(connector));
  n.Set("connectors", connectors);
  Node clients = Node::Null();
  for (const auto& client : c.StaticClients) clients.Append(ToNode(client));
  n.Set("staticClients", clients);
  return n;
}

}  // namespace tarvex::dex
